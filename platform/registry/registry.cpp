/*
 * Keeps the path of the opened key and sends each value operation to the hive under it. With no
 * key open, writes throw and deletes return false.
 */
#include "platform/registry/registry.h"

#include "platform/errors.h"

namespace horavane {

bool TRegistry::OpenKey(const std::string& keyPath, bool canCreate) {
    if (!m_hive.OpenKey(keyPath, canCreate)) {
        return false;
    }
    m_key = keyPath;
    return true;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    // The stored data ends with a zero byte, as REG_SZ data does.
    std::string data = value;
    data.push_back('\0');
    if (m_key.empty() || m_hive.WriteValue(m_key, name, RegistryHive::REG_SZ, data) !=
                             RegistryHive::WriteResult::Written) {
        throw ERegistryException("Failed to set data for '" + name + "'");
    }
}

bool TRegistry::DeleteValue(const std::string& name) {
    return !m_key.empty() && m_hive.DeleteValue(m_key, name) == RegistryHive::WriteResult::Written;
}

} // namespace horavane
