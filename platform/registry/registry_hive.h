#pragma once

#include <optional>
#include <string>

// The current user's registry hive, kept in an SQLite database that users
// and tools can read:
//   reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE)
//   reg_values(key_path, name, type, data; PRIMARY KEY(key_path, name))
// Key paths are relative to the hive's root and backslash-separated
// ("HORAVANE.INI\All"); key and value names are case-insensitive, as the
// registry's are. Every operation opens the database, does its work in one
// transaction and closes it again. A file that is damaged or unreadable is
// never deleted or rewritten: reads find nothing, writes fail.
class RegistryHive {
public:
    // Registry value types.
    static constexpr int REG_SZ = 1;
    static constexpr int REG_EXPAND_SZ = 2;
    static constexpr int REG_BINARY = 3;
    static constexpr int REG_DWORD = 4;

    explicit RegistryHive(std::string path);
    // $XDG_CONFIG_HOME/horavane/registry.db, ~/.config/... when unset.
    static std::string DefaultPath();
    const std::string& path() const { return m_path; }

    // What the file at path() is, as far as the program can tell without
    // writing to it.
    enum class FileState {
        Missing, // nothing there yet
        Usable,  // a hive of ours, or an empty file
        Damaged, // not a database, or one that cannot be read
    };
    FileState State() const;

    // Opens a key, creating it (and the database) when asked. Returns
    // whether the key now exists.
    bool OpenKey(const std::string& keyPath, bool create);
    bool KeyExists(const std::string& keyPath);

    // A stored value as the registry keeps it.
    struct Value {
        int type = 0;
        std::string data;
    };
    // The value, or nothing when the key or the value does not exist or the
    // database cannot be read. Raises ERegistryException
    // "Failed to get data for '<name>'" for a value that exists but cannot be
    // read.
    std::optional<Value> ReadValue(const std::string& keyPath, const std::string& name);

    enum class WriteResult { Written, KeyFailed, ValueFailed };
    // Stores a value in one transaction, creating the key (and the keys
    // above it) when missing.
    WriteResult WriteValue(const std::string& keyPath, const std::string& name, int type,
                           const std::string& data);
    // Removes a value; removing one that does not exist is no error.
    // Returns false when the database cannot be written.
    bool DeleteValue(const std::string& keyPath, const std::string& name);

private:
    std::string m_path;
};

// The settings store over one key of the hive: named sections (subkeys)
// holding text values. Each read opens the section without creating it;
// each write creates it when missing.
class TRegIniFile {
public:
    // Opens, and creates when missing, the store key `fileName`; whether that
    // worked is not examined: reads then give their defaults, writes fail.
    TRegIniFile(RegistryHive& hive, std::string fileName);

    // The section's value as text: the default when the section or the value
    // is missing; the empty text for a value without data; REG_SZ and
    // REG_EXPAND_SZ up to the first zero byte, nothing expanded. Raises
    // ERegistryException "Invalid data type for '<name>'" for other types.
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue);
    // Stores the text as REG_SZ, followed by one zero byte.
    void WriteString(const std::string& section, const std::string& name, const std::string& value);

private:
    RegistryHive& m_hive;
    std::string m_key;
};
