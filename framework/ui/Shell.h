#pragma once
// Starting programs and opening links and files. Programs always start from an argument list, never through
// a shell, so a target or a path holding blanks, quotes or semicolons stays one argument.
//
// ShellExecuteOpen plays the shell's "open" verb with the desktop's opener (xdg-open). It never waits: the
// opener starts detached and its verdict arrives later, on the user-interface thread, from its exit code or
// when a few seconds have passed: an opener still running then or ending with 0 is success, exit code 2 is
// "file not found", 3 or 4 (or any other failure, or one to start it) is "no association". A local path
// that does not exist is "file not found" without asking the opener.
#include "framework/String.h"
#include "framework/StringArray.h"

#include <QString>

#include <functional>

class QObject;

// Show commands: kept for the callers' sake; the desktop decides how a started program shows itself.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_SHOWDEFAULT = 10 };

// Results at or below 32 are error codes; these are the ones produced here.
enum : int {
    SE_ERR_OOM = 0,
    SE_ERR_FNF = 2,
    SE_ERR_PNF = 3,
    SE_ERR_ACCESSDENIED = 5,
    ERROR_BAD_FORMAT = 11,
    SE_ERR_NOASSOC = 31,
};
// What a successful ShellExecuteOpen or WinExec returns (any value above 32 means success).
constexpr int SHELL_SUCCESS = 42;

// The outside programs this layer runs. Tests point them at small fake scripts so that nothing real opens.
struct CShellPrograms {
    QString opener = QStringLiteral("xdg-open");
    QString mimeQuery = QStringLiteral("xdg-mime");
    // How long ShellExecuteOpen and the browser query wait for a verdict before they take one.
    int openerWaitMs = 3000;
};
// Installs the programs and returns the previous set. User-interface thread only.
CShellPrograms SetShellPrograms(const CShellPrograms& programs);
const CShellPrograms& GetShellPrograms();

// Opens `target` (a URL, a mailto: address or a local path) with the desktop's opener and returns at once.
// `done` (may be empty) receives the result later, on the user-interface thread: a value above 32 for
// success, else the error code. When `context` is destroyed first, `done` is never called.
void ShellExecuteOpen(const CString& target, int showCmd, QObject* context, std::function<void(int)> done);

// Starts args[0] (looked up on PATH when it has no slash) with the rest as its arguments and does not wait.
// Returns SHELL_SUCCESS, or 2 (not found), 3 (a path part is not a folder), 5 (denied), 11 (not a program),
// 0 (out of resources).
int WinExec(const CStringArray& args, int showCmd);

// The Exec line of the desktop's default entry for web pages (xdg-mime query default text/html), with the
// entry's value escapes undone, asked without waiting: `done` receives it later on the user-interface thread,
// with false when there is no default, no entry, no Exec line, or a line of 260 characters or more. When
// `context` is destroyed first, `done` is never called.
void QueryDefaultBrowserExec(QObject* context, std::function<void(bool found, const CString& exec)> done);

// Splits a desktop entry's Exec line into its arguments (blanks separate, double quotes group, a backslash
// in quotes escapes " ` $ \). False when a quote is left open.
bool SplitExecLine(const CString& exec, CStringArray& args);
