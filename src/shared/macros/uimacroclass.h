// The macro model: TuiMacroClass, the list of a profile's macros, and
// TuiActionsClass, the editor of one macro's actions. Also the .macro files,
// one raw 892-byte TMACROKEYINFO per file.
#pragma once

#include "shared/records/records.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class TuiMacroClass;

// Action types of TMACROKEY.nKeyType.
enum MacroKeyType : Word {
    MacroKeyMouseButton = 1,
    MacroKeyPointerMove = 2,
    MacroKeyWheel = 3,
    MacroKeyKeyboard = 4,
    MacroKeyMedia = 5,
    MacroKeyDelay = 6,
    MacroKeyLoop = 7,
};

inline constexpr int MaxMacroCount = 20; // macros a list accepts before it is full

// A macro folder or file that could not be created, written or read. The
// message is translated and meant for the user.
class MacroFileError : public std::runtime_error
{
public:
    MacroFileError(const QString &message, const QString &path);
    QString message() const { return m_message; }
    QString path() const { return m_path; }

private:
    QString m_message;
    QString m_path;
};

// Edits the actions of one macro. Every change is written through to the
// owning list at once, so the list always holds the edited state.
class TuiActionsClass
{
public:
    // Create: empty, not attached to any list.
    TuiActionsClass();
    // CtrlCreate: edits AMacroKeyInfo, which sits at AMacroIndex in AMacroClass.
    TuiActionsClass(const TMACROKEYINFO &AMacroKeyInfo, TuiMacroClass *AMacroClass,
                    int AMacroIndex);
    static std::unique_ptr<TuiActionsClass> Create();
    static std::unique_ptr<TuiActionsClass> CtrlCreate(const TMACROKEYINFO &AMacroKeyInfo,
                                                       TuiMacroClass *AMacroClass, int AMacroIndex);

    TuiActionsClass(const TuiActionsClass &) = delete;
    TuiActionsClass &operator=(const TuiActionsClass &) = delete;

    TMACROKEYINFO GetMacroKeyInfo() const;
    void SetMacroKeyInfo(const TMACROKEYINFO &AMacroKeyInfo);
    void SaveBack();

    void InsertAction(const TMACROKEY &AAction, int AIndex);
    void InsertActionAfter(const TMACROKEY &AAction, int AIndex);
    void DeleteAction(int AIndex);
    void MoveUpAction(int AIndex);
    void MoveDownAction(int AIndex);
    void CopyAction(int AIndex);
    void CutAction(int AIndex);
    void PasteAction(int AIndex);

    Cardinal GetDelayValue(int AIndex) const;
    void SetDelayValue(int AIndex, Cardinal ADelay);
    Cardinal GetTotalDelay() const;

    // Counts presses without releases and releases without presses, records
    // the result in the owning list's macro and returns the count.
    int CheckErrors();

    // Properties.
    int MacroListCount() const { return static_cast<int>(m_actions.size()); }
    // Full where the mouse's slot is: a repeat count takes one place there.
    bool IsFull() const
    {
        return MacroListCount() + (m_orgMacroKeyInfo.nLoopCount > 0 ? 1 : 0) >= m_maxActionsCount;
    }
    bool IsEmpty() const { return m_actions.empty(); }
    Cardinal TotalDelay() const { return GetTotalDelay(); }
    int ActionIndex() const { return m_actionsIndex; }
    void SetActionIndex(int AValue);

    // Position of the edited macro in the owning list, -1 when detached.
    int MacroIndex() const { return m_macroIndex; }
    bool CutOperationFlag() const { return m_cutOperationFlag; }
    bool HasSavedAction() const { return !m_savedActions.empty(); }

private:
    friend class TuiMacroClass;

    bool isValidIndex(int index) const { return index >= 0 && index < MacroListCount(); }
    void loadActions(const TMACROKEYINFO &info);

    TMACROKEYINFO m_orgMacroKeyInfo; // FORGMacroKeyInfo
    std::vector<TMACROKEY> m_actions;
    int m_actionsIndex = -1;
    int m_maxActionsCount = MaxMacroActions;
    TuiMacroClass *m_macroClass = nullptr; // not owned
    int m_macroIndex = -1;
    bool m_cutOperationFlag = false;
    std::vector<TMACROKEY> m_savedActions; // at most one
};

// The macros of one profile and the editor of the current one.
class TuiMacroClass
{
public:
    // Create: empty, no current macro.
    TuiMacroClass();
    // CtlCreate: Create, then SetMacroKeyInfoList.
    explicit TuiMacroClass(const TMACROKEYINFOLIST &AMacroKeyInfoList);
    ~TuiMacroClass();
    static std::unique_ptr<TuiMacroClass> Create();
    static std::unique_ptr<TuiMacroClass> CtlCreate(const TMACROKEYINFOLIST &AMacroKeyInfoList);

    // The editor keeps a pointer back to its list.
    TuiMacroClass(const TuiMacroClass &) = delete;
    TuiMacroClass &operator=(const TuiMacroClass &) = delete;

    void SetMacroKeyInfoList(const TMACROKEYINFOLIST &AMacroKeyInfoList);
    void GetMacroKeyInfoList(TMACROKEYINFOLIST &AMacroKeyInfoList) const;
    std::optional<TMACROKEYINFO> GetMacroKeyInfoByIndex(int AIndex) const;
    std::optional<TMACROKEYINFO> GetCurrentMacroKeyItem() const;

    int MacroListIndex() const { return m_macroListIndex; }
    void SetMacroListIndex(int Value);

    void CreateNewMacro(const QString &AMacroName);
    void ReNameMacro(const QString &AMacroName, int AIndex);
    void DeleteMacro(int AIndex);
    void DeleteMacro(const QString &AMacroName);
    void MoveUpMacro(int AIndex);
    void MoveDownMacro(int AIndex);
    bool MacroExists(const QString &AMacroName) const;
    int IndexOfMacroName(const QString &AMacroName) const;

    void InsertMacro(const TMACROKEYINFO &AMacroKeyInfo, int AIndex);
    void InsertMacroAfter(const TMACROKEYINFO &AMacroKeyInfo, int AIndex);
    void SaveBackCurrentMacroKeyInfo(const TMACROKEYINFO &AMacroKeyInfo);
    void SetMacroLoopValue(int AIndex, Word ALoopValue);
    void CheckAllErrors();

    void SetCurrentMacroAction(int AIndex);
    void RenumberMacros();

    // Properties.
    int MacroListCount() const { return static_cast<int>(m_macros.size()); }
    bool IsFull() const { return MacroListCount() >= m_maxMacroListCount; }
    bool IsEmpty() const { return m_macros.empty(); }
    std::optional<TMACROKEYINFO> CurrentMacroKeyInfo() const { return GetCurrentMacroKeyItem(); }
    // The editor of the current macro; null until a macro has been selected.
    TuiActionsClass *CurrentMacroAction() const { return m_currentMacroAction.get(); }

    // --- macro files ---------------------------------------------------------

    // Writes the first nMacroInfoCount macros, one file each, into AMacroPath
    // (created when missing, one level only). Throws MacroFileError and stops
    // at the first macro that cannot be written; earlier files stay.
    static void SaveMacroKeyInfoListToMacroFiles(const TMACROKEYINFOLIST &AMacroKeyInfoList,
                                                 const QString &AMacroPath);
    // Writes one macro into AMacroPath as above and returns the file's path.
    static QString SaveMacroKeyInfoToMacroFile(const TMACROKEYINFO &AMacroKeyInfo,
                                               const QString &AMacroPath);
    // The first 892 bytes of the file; missing bytes and a missing file read
    // as zero. Throws MacroFileError when the file exists but cannot be read.
    static TMACROKEYINFO LoadMacroFromFile(const QString &AMacroFile);
    static bool IsValidMacroVersion(const TMACROKEYINFO &AMacroKeyInfo);

    // The file name of a macro: its name made safe for a file name plus
    // ".macro". The name can never reach outside the macro folder.
    static QString MacroFileName(const QString &AMacroName);
    // Folder + separator (unless present) + MacroFileName.
    static QString MacroFilePath(const QString &AMacroPath, const QString &AMacroName);

    // The name stored in a record (up to the terminator, at most 50 units).
    static QString MacroName(const TMACROKEYINFO &AMacroKeyInfo);
    static void SetMacroName(TMACROKEYINFO &AMacroKeyInfo, const QString &AMacroName);

private:
    friend class TuiActionsClass;

    bool isValidIndex(int index) const { return index >= 0 && index < MacroListCount(); }
    std::size_t at(int index) const { return static_cast<std::size_t>(index); }
    void insertActionsInto(const TMACROKEYINFO &source, int index, bool after);

    std::vector<TMACROKEYINFO> m_macros; // FMacroKeyInfoList
    int m_macroListIndex = -1;
    int m_maxMacroListCount = MaxMacroCount;
    std::unique_ptr<TuiActionsClass> m_currentMacroAction;
};
