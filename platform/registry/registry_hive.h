#pragma once

#include "platform/registry/setting_record.h"
#include "platform/shell/autostart_entry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace horavane {

// The current user's registry hive, kept in an SQLite database that users
// and tools can read:
//   reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE)
//   reg_values(key_path, name, type, data; PRIMARY KEY(key_path, name))
// Key paths are relative to the hive's root and backslash-separated
// ("HORAVANE.INI\All"); key and value names are case-insensitive, as the
// registry's are. Work is done in sessions: one connection and one
// transaction for a whole unit of work, so no reader and no crash ever sees
// half of it. A file that is damaged, or that belongs to another program, is
// never written.
class RegistryHive {
public:
    // Registry value types.
    static constexpr int REG_SZ = 1;
    static constexpr int REG_EXPAND_SZ = 2;
    static constexpr int REG_DWORD = 4;

    // What the file at path() is, as a session found it.
    enum class FileState {
        Missing,  // nothing there yet, and nothing created
        Usable,   // a hive of ours, readable and writable
        ReadOnly, // a hive of ours that this user cannot write
        Locked,   // held by another program past the busy time-out
        Damaged,  // not a database, or one SQLite's own check finds damaged
        Foreign,  // a database of another program
        // A file this user may not read (another user's, mode 0600):
        // Session::failure says why. Never written.
        Unreadable,
        // A hive the system will not let us write now (a full disk, a quota,
        // an I/O error): Session::failure says why. A first start leaves no
        // file behind in this state; an existing file is still read.
        Unwritable,
    };

    enum class WriteResult { Written, KeyFailed, ValueFailed, ReadOnly, InUse, Unwritable };

    // A stored value as the registry keeps it.
    struct Value {
        int type = 0;
        std::string data;
    };

    // `autostartFolder`, when given, is kept in step with the Run key: each
    // value there is a Desktop Entry file of the same name.
    explicit RegistryHive(std::string path, std::string autostartFolder = {});
    // $XDG_CONFIG_HOME/horavane/registry.db, ~/.config/... when unset.
    static std::string DefaultPath();
    const std::string& path() const { return m_path; }
    const std::string& autostartFolder() const { return m_autostartFolder; }

    // One unit of work. A writing session takes the write lock at once
    // (BEGIN IMMEDIATE), so a second writer waits for the whole unit; a
    // reading one reads a single snapshot. What was done is committed when
    // the session ends.
    class Session {
    public:
        enum class Mode { Read, Write };
        Session(const RegistryHive& hive, Mode mode);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        FileState state() const;
        bool KeyExists(const std::string& keyPath);
        // Creates the key and the keys above it.
        bool CreateKey(const std::string& keyPath);
        // Nothing when the key or value does not exist or the file cannot be
        // read. Raises ERegistryException "Failed to get data for '<name>'"
        // for a value that exists but cannot be read.
        std::optional<Value> ReadValue(const std::string& keyPath, const std::string& name);
        // Each value is written whole or not at all; what was written before
        // a failure stays. A value of the Run key brings its autostart entry
        // up to date, with the desktop's switch for it as `autostartSwitch`
        // says.
        WriteResult WriteValue(const std::string& keyPath, const std::string& name, int type,
                               const std::string& data,
                               AutostartSwitch autostartSwitch = AutostartSwitch::Keep);
        // Removing a value that does not exist is no error.
        WriteResult DeleteValue(const std::string& keyPath, const std::string& name);
        // The history of clock settings, a table beside the registry's:
        // one record added whole or not at all, the newest
        // SettingHistoryLimit kept.
        WriteResult AppendSetting(const SettingRecord& record);
        // The records, oldest first; none when the file cannot be read.
        std::vector<SettingRecord> ReadSettings();
        // Ends the transaction; false when the commit failed.
        bool Commit();
        // Why the last write or commit failed, as the one sentence the user
        // gets: it names the file and the cause, in the system's own words
        // where the system gave them ("The settings file <path> cannot be
        // written: No space left on device"; "The logon entry <path> cannot
        // be written: ..."; "... is read-only", "... is damaged").
        std::string failure() const;
        // Ends the transaction with nothing of it written.
        void Rollback();

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };

    // The state of the file, through a reading session.
    FileState State() const;

    // One-step operations, each a session of its own.
    bool OpenKey(const std::string& keyPath, bool create);
    bool KeyExists(const std::string& keyPath);
    std::optional<Value> ReadValue(const std::string& keyPath, const std::string& name);
    WriteResult WriteValue(const std::string& keyPath, const std::string& name, int type,
                           const std::string& data);
    WriteResult DeleteValue(const std::string& keyPath, const std::string& name);
    WriteResult AppendSetting(const SettingRecord& record);
    std::vector<SettingRecord> ReadSettings();

private:
    std::string m_path;
    std::string m_autostartFolder;
};

// The settings store over one key of the hive: named sections (subkeys)
// holding text values. The store is one session from its opening to its
// closing: a load reads one snapshot, a save writes as one unit.
class TRegIniFile {
public:
    enum class Access {
        ReadWrite, // the key (and the file) are created when missing
        Read,      // nothing is created or converted; reads only
    };

    // Opens, and creates when missing, the store key `fileName`; whether that
    // worked is not examined: reads then give their defaults, writes fail.
    TRegIniFile(RegistryHive& hive, std::string fileName, Access access = Access::ReadWrite);
    ~TRegIniFile();

    // Whether the store key was there when the store was opened.
    bool KeyExisted() const { return m_keyExisted; }

    // The section's value as text: the default when the section or the value
    // is missing; the empty text for a value without data; REG_SZ and
    // REG_EXPAND_SZ up to the first zero byte, nothing expanded. Raises
    // ERegistryException "Invalid data type for '<name>'" for other types.
    std::string ReadString(const std::string& section, const std::string& name,
                           const std::string& defaultValue);
    // Stores the text as REG_SZ, followed by one zero byte. Raises
    // ERegistryException with Session::failure: the file and the cause.
    void WriteString(const std::string& section, const std::string& name, const std::string& value);
    // Commits the session; raises when the commit fails.
    void Close();

    RegistryHive::FileState state() const { return m_session.state(); }
    // Why the store cannot be written, naming the file (Session::failure).
    std::string failure() const { return m_session.failure(); }

private:
    RegistryHive& m_hive;
    std::string m_key;
    RegistryHive::Session m_session;
    bool m_keyExisted = false;
    bool m_closed = false;
};

// The messages that name the settings file for what keeps it from use. A
// file in a folder this user cannot write is named by its folder, which is
// what keeps it from being written: "The settings folder <folder> is
// read-only, so the settings file <path> cannot be written".
std::string SettingsFileReadOnlyMessage(const std::string& path);
// Whether the folder of the settings file, rather than the file, is what
// this user cannot write; the folder.
bool SettingsFolderReadOnly(const std::string& path);
std::string SettingsFolderOf(const std::string& path);
std::string SettingsFileInUseMessage(const std::string& path);
// "The settings file <path> cannot be written: <cause>".
std::string SettingsFileNotWrittenMessage(const std::string& path, const std::string& cause);
// "The logon entry <path> cannot be written: <cause>".
std::string LogonEntryNotWrittenMessage(const std::string& path, const std::string& cause);

} // namespace horavane
