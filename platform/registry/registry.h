#pragma once

#include "platform/registry/registry_hive.h"

#include <string>

namespace horavane {

// A key of the current user's hive opened for one operation: open (creating
// it when asked), write or delete values, close. Every step is a session of
// its own on the hive.
class TRegistry {
public:
    explicit TRegistry(RegistryHive& hive) : m_hive(hive) {}

    // Opens a key by its path from the hive's root; false when it can
    // neither be opened nor created.
    bool OpenKey(const std::string& keyPath, bool canCreate);
    // Stores the text as REG_SZ with its terminating zero; raises
    // ERegistryException "Failed to set data for '<name>'".
    void WriteString(const std::string& name, const std::string& value);
    // Removes a value; a value that does not exist is no error.
    bool DeleteValue(const std::string& name);
    void CloseKey() { m_key.clear(); }

private:
    RegistryHive& m_hive;
    std::string m_key;
};

} // namespace horavane
