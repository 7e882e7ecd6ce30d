/*
 * Carries all input and output of the engine: one input channel (terminal or file) and one output
 * channel (terminal, a result file or the session report), chosen by OPENIO and given back by
 * CLOSEIO. The flags INFROMTTY, OUTONTTY and OUTTOSESS record which channel is current, and the
 * READ and WRITE families consult them on every character. Keystrokes may come from a command-file
 * buffer filled by READCMD before they come from the keyboard. A result file is written to a
 * temporary file and renamed into place on close, and a failed write is reported once per file and
 * collected for TakeWriteErrors. A decimal digit array drives the progress counter shown on the
 * terminal and passed to Notify.
 */
#include "engine/files/ReadWrite.h"

#include <chrono>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FatalError.h"

namespace torv {

// Callers reduce the kind modulo 100 first. Any unknown kind, and kind 28 outside the in-process
// profile, falls back to the Petri net entry, so kinds 9 and 17 share ".pnt" with that fallback.
FileKind KindInfo(uint32_t kind, Profile profile) {
    switch (kind) {
    case 4: return {"*.mar", "Marking"};
    case 5: return {"*.pri", "Priorities"};
    case 6: return {"*.tim", "Time intervals"};
    case 7: return {"*.sta", "States"};
    case 8: return {"*.res", "Results"};
    case 9: return {"*.pnt", "Petri net"};
    case 10: return {"*.syn", "Synchronisation sets"};
    case 11: return {"*.cir", "Circuits"};
    case 12: return {"*.stp", "Steps"};
    case 13: return {"*.tmd", "Durations"};
    case 14: return {"*.inv", "Invariants"};
    case 15: return {"*.gra", "Graph"};
    case 16: case 18: case 19: return {"*.sna", "  "};
    case 17: return {"*.pnt", "Petri net"};
    case 20: return {"*.cnt", "Colnet"};
    case 21: return {"*.itm", "Initial times"};
    case 22: return {"*.ctl", "Formula"};
    case 23: return {"*.prf", "Proof"};
    case 24: return {"*.val", "Values"};
    case 25: return {"*.pdc", "Predicate"};
    case 26: return {"*.tra", "Trace"};
    case 27: return {"*.arc", "Arcs"};
    case 28:
        if (profile == Profile::InProcess) return {"*.prf", "PrrofsCounterexamples"};
        break;
    default: break;
    }
    return {"*.pnt", "Petri net"};
}

// ZAHL holds the progress counter as character digits, least significant digit first.
ReadWrite::ReadWrite(Terminal& t, Profile p) : term(t), profile(p) { std::memset(ZAHL, '0', sizeof ZAHL); }

ReadWrite::~ReadWrite() { CloseAll(); }

// Files are closed directly rather than through closeOutput, so a pending temporary file is
// removed instead of renamed. Both channels return to the terminal.
void ReadWrite::CloseAll() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    in_ = out_ = nullptr;
    // A result file cut short by the end of the run is never put in place of a complete one.
    if (!outTemp_.empty()) ::unlink(outTemp_.c_str());
    outTemp_.clear();
    if (sessionLock_ >= 0) ::close(sessionLock_);
    sessionLock_ = -1;
    INFROMTTY = OUTONTTY = true;
    OUTTOSESS = false;
}

std::vector<std::string> ReadWrite::TakeWriteErrors() {
    std::vector<std::string> r;
    // The swap hands the collected names to the caller and leaves the list empty for the next run.
    r.swap(writeErrors_);
    return r;
}

std::vector<std::string> ReadWrite::TakeProblems() {
    std::vector<std::string> r;
    r.swap(problems_);
    return r;
}

// ---------------------------------------------------------------- names and opening

std::string ReadWrite::kindName(uint32_t kind) const {
    // The last three characters of DEFAULT are replaced by the kind's extension (the pattern
    // without "*."). For example, DEFAULT "net1.pnt" and kind 20 give "net1.cnt". A DEFAULT of
    // three characters or fewer is returned unchanged.
    const std::string ext = std::string(KindInfo(kind, profile).pattern).substr(2);
    if (DEFAULT.size() <= 3) return DEFAULT;
    return DEFAULT.substr(0, DEFAULT.size() - 3) + ext;
}

// Opens a file for reading. Only regular files and character devices count: a folder opens on this
// system but fails at its first read, and a FIFO would block the run until some writer appears.
static std::FILE* openForReading(const std::string& name) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. It is cleared again once the
    // type is checked, so reads block normally.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool ReadWrite::FileExists(const std::string& name) {
    std::FILE* f = openForReading(name);
    if (!f) return false;
    std::fclose(f);
    return true;
}

void ReadWrite::GETNAME(std::string& name, bool& ok, bool ask, bool input, uint32_t kind) {
    kind %= 100;
    // An automatic name is used only when that file exists; otherwise control falls through to the
    // fixed name or to the prompt.
    if (AutoFile) {
        name = kindName(kind);
        ok = FileExists(name);
        if (ok) return;
    }
    // Without a prompt, ok is true even when the named file does not exist; opening it decides
    // later.
    if (!ask) {
        switch (kind) {
        case 16: name = PrefixName + SessFileName; break;
        case 17: name = "ININET.pnt"; break;
        case 18: name = PrefixName + OptFileName; break;
        case 19: name = PrefixName + CmdFileName; break;
        default: name = kindName(kind); break;
        }
        ok = true;
        return;
    }
    ok = promptName(name, input, kind);
}

bool ReadWrite::promptName(std::string& name, bool input, uint32_t kind) {
    const FileKind fk = KindInfo(kind, profile);
    if (input)
        WriteText(std::string(fk.pattern) + " " + fk.description + " input file > ");
    else
        WriteText("output file > ");
    const std::string proposal = kindName(kind);
    DEFAULT = proposal;
    WriteText(proposal);
    for (size_t i = 0; i < proposal.size(); ++i) Write(BS);

    // For these input kinds Escape does not cancel: it reaches the typing loop below, where it
    // completes the empty text with the whole proposal.
    const bool escapeEdits = input && (kind == 7 || kind == 8 || kind == 11 || (kind >= 16 && kind <= 19) || kind >= 26);
    char ch;
    ReadB(ch);
    std::string typed;
    if (ch == ESC && !escapeEdits) {
        WriteText("terminal                 ");
        return false;
    }
    if (ch == LF) {
        typed = proposal;
    } else {
        // Type over the proposal.
        for (int guard = 0; guard < 4096; ++guard, ReadB(ch)) {
            if (ch == ESC) {
                if (typed.size() < proposal.size()) typed += proposal.substr(typed.size());
                break;
            }
            if (ch == LF) break;
            if (ch == '?' || ch == BS) {
                if (typed.empty()) Write('\a');
                else { typed.pop_back(); Write(BS); }
                continue;
            }
            // A blank takes the proposal's character at the same position, so blanks step over the
            // parts of the proposal to keep.
            if (ch == ' ' && typed.size() < proposal.size()) ch = proposal[typed.size()];
            // Only characters from blank to 'z' are kept, at most 80 of them.
            if (ch >= ' ' && ch <= 'z' && typed.size() < 80) {
                typed += ch;
                Write(ch);
            }
        }
        // The extension always ends up with three characters where the proposal has them. With
        // proposal "net1.pnt", "out" and "out.p" both become "out.pnt", and "out.text" becomes
        // "out.tex".
        const std::string propExt = proposal.find('.') != std::string::npos ? proposal.substr(proposal.rfind('.') + 1) : "";
        auto dot = typed.rfind('.');
        if (dot == std::string::npos) {
            typed += '.';
            dot = typed.size() - 1;
        }
        std::string ext = typed.substr(dot + 1);
        if (ext.size() > 3) ext.resize(3);
        if (ext.size() < 3 && propExt.size() > ext.size()) ext += propExt.substr(ext.size(), 3 - ext.size());
        typed = typed.substr(0, dot + 1) + ext;
    }
    name = typed;
    // Inputs and net outputs become the new DEFAULT, so later proposals are derived from them.
    if (input || kind == 9 || kind == 20) DEFAULT = name;
    return true;
}

int ReadWrite::OPENIO(bool in, bool out, uint32_t kind) {
    // A kind of 100 or more means no prompt, for example 116 for the session report.
    bool ask = kind < 100;
    kind %= 100;
    const FileKind fk = KindInfo(kind, profile);
    DEFEXT = fk.pattern;
    DEFSTR = fk.description;

    // An input file already open is kept; a new one is chosen only while input comes from the
    // terminal.
    if (in && INFROMTTY) {
        for (bool retry = false;; retry = true) {
            bool ok = false;
            // A repeated attempt always prompts: automatic naming would only find the same file again.
            if (retry) ok = promptName(INFN, true, kind);
            else GETNAME(INFN, ok, ask, true, kind);
            if (!ok) break;
            if (INFN == "CON") break; // the console is the terminal channel
            in_ = openForReading(INFN);
            if (in_) {
                INFROMTTY = false;
                MUSTAGAIN = false;
                Done = true;
                break;
            }
            WriteText(" can not open infile");
            WriteLn();
            // After a failed open the next attempt always prompts, even when the first name came
            // without a prompt.
            ask = true;
        }
        WriteLn();
    }
    if (out) {
        // The session report is closed here, not through CLOSEIO. CLOSEIO of the new output later
        // reopens it for appending through sessionName_.
        if (OUTTOSESS) {
            closeOutput();
            OUTTOSESS = false;
            OUTONTTY = true;
        }
        if (OUTONTTY) {
            for (bool retry = false;; retry = true) {
                bool ok = false;
                if (retry) ok = promptName(OUTFN, false, kind);
                else GETNAME(OUTFN, ok, ask, false, kind);
                if (!ok) break;
                if (OUTFN == "CON" || OUTFN == "ERR") break;
                // In command mode an existing file is overwritten without asking. Answering no to
                // the question starts a prompted attempt.
                if (FileExists(OUTFN) && ask && !CMD && !ACKN("overwrite")) {
                    WriteLn();
                    continue;
                }
                out_ = openOutput(OUTFN, kind == 16);
                if (!out_) {
                    ask = true;
                    continue;
                }
                OUTONTTY = false;
                if (kind == 16) {
                    OUTTOSESS = true;
                    sessionName_ = OUTFN;
                    sessionOpen_ = true;
                }
                break;
            }
        }
    }
    // Bit 1 means input from a file and bit 2 means output to a file, so 3 means both.
    return (INFROMTTY ? 0 : 1) + (OUTONTTY ? 0 : 2);
}

// Opens an output file. Only a regular file (or a new one) or a character device is opened: a FIFO
// would block the run until some reader appears. A result file is written to a temporary file in
// the same folder and renamed into place at its close; the session report is written in place
// under an advisory lock.
std::FILE* ReadWrite::openOutput(std::string& name, bool session) {
    if (session) return openSession(name);
    struct stat st {};
    // stat follows symbolic links, so the type checks below apply to the file a link names.
    const bool exists = ::stat(name.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        WriteText(" not a regular file: " + name);
        WriteLn();
        ReportProblem("could not write " + name + " (not a regular file)");
        return nullptr;
    }
    std::string target = name;
    int fd = -1;
    std::string temp;
    if (!exists || S_ISREG(st.st_mode)) {
        // A symbolic link keeps pointing at the file it names: the new file replaces the link's target.
        struct stat lst {};
        if (exists && ::lstat(name.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
            if (char* real = ::realpath(name.c_str(), nullptr)) {
                target = real;
                std::free(real);
            }
        }
        // The temporary name is made unique by process id and a running counter, and O_EXCL
        // refuses any existing file. Only a name clash (EEXIST) leads to another attempt, at most
        // 100 of them.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++tempCount_);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd >= 0 && exists) ::fchmod(fd, st.st_mode & 07777); // the replaced file's permissions
    } else {
        temp.clear();
        // A character device is written directly, without a temporary file or rename.
        fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        // fd >= 0 here means the temporary file was created but fdopen failed, so the temporary
        // file is removed.
        if (!temp.empty() && fd >= 0) ::unlink(temp.c_str());
        WriteText(exists ? " open error" : " can not open ");
        WriteLn();
        return nullptr;
    }
    // outTarget_ is where closeOutput renames the temporary file; outName_ is the name used in
    // messages.
    outName_ = name;
    outTarget_ = target;
    outTemp_ = temp;
    outFailed_ = false;
    return f;
}

// The session report: a regular file (or a new one) under an advisory lock, or a character device.
// When another run holds the lock, or the name is something else (a FIFO would block the run), this
// run writes a report of its own named after the process, and says so.
std::FILE* ReadWrite::openSession(std::string& name) {
    auto open = [](const std::string& n) {
        // Not truncated before the lock is held: the report of another run stays whole.
        return ::open(n.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    };
    // The process id goes before the extension: "dir/run.ses" becomes "dir/run-4242.ses", and a
    // dot that belongs only to a folder name is ignored, so "a.b/run" becomes "a.b/run-4242".
    auto ownName = [&] {
        const auto slash = name.rfind('/');
        auto dot = name.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
        return name.substr(0, dot) + "-" + std::to_string(::getpid()) + name.substr(dot);
    };
    struct stat st {};
    // A name that does not exist yet counts as usable, since open creates it.
    const bool usable = ::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISCHR(st.st_mode);
    int fd = usable ? open(name) : -1;
    // Only a lock held elsewhere (EWOULDBLOCK) sends the run to its own report. Any other flock
    // failure goes on without a lock.
    const bool inUse = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!usable || inUse) {
        if (fd >= 0) ::close(fd);
        const std::string other = ownName();
        WriteText("The session report " + name + (inUse ? " is in use by another run" : " is not a regular file") +
                  "; this run writes " + other);
        WriteLn();
        name = other;
        fd = open(name);
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    }
    if (fd < 0) {
        WriteText(" can not open ");
        WriteLn();
        return nullptr;
    }
    struct stat opened {};
    // Truncation waits until the lock is held and applies only to regular files; its result is
    // ignored.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) (void)!::ftruncate(fd, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (sessionLock_ >= 0) ::close(sessionLock_);
    sessionLock_ = ::dup(fd); // the lock lives with the open file, which the reopenings do not share
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    outName_ = name;
    outTemp_.clear();
    outFailed_ = false;
    return f;
}

// outFailed_ stops further writes to this file, while anyWriteError_ stays set across files.
// reported_ keeps a name from being reported again, even after the session report is reopened.
void ReadWrite::writeFailed() {
    if (outFailed_) return;
    outFailed_ = true;
    anyWriteError_ = true;
    // Said once per file, not once per character of a report that cannot be written.
    if (std::find(reported_.begin(), reported_.end(), outName_) != reported_.end()) return;
    reported_.push_back(outName_);
    writeErrors_.push_back(outName_);
    WriteText(" write error " + outName_);
    WriteLn();
}

bool ReadWrite::closeOutput() {
    if (!out_) return true;
    if (std::fflush(out_) != 0) writeFailed();
    // fsync runs only before a rename, so the file that replaces the old one already has its
    // content on disk.
    if (!outTemp_.empty() && !outFailed_ && ::fsync(fileno(out_)) != 0) writeFailed();
    if (std::fclose(out_) != 0) writeFailed();
    out_ = nullptr;
    if (!outTemp_.empty()) {
        // rename replaces the target in one step, so readers see either the old file or the
        // complete new one.
        if (outFailed_ || std::rename(outTemp_.c_str(), outTarget_.c_str()) != 0) {
            writeFailed();
            ::unlink(outTemp_.c_str()); // the file that was there before stays as it was
        }
        outTemp_.clear();
    }
    return !outFailed_;
}

void ReadWrite::CLOSEIO(bool in, bool out) {
    if (in) {
        if (in_) std::fclose(in_);
        in_ = nullptr;
        INFROMTTY = true;
        MUSTAGAIN = false;
    }
    if (out) {
        // After a result file is closed, the session report, if one is open, is reopened for
        // appending so that later output continues it.
        if (!OUTTOSESS) {
            closeOutput();
            OUTONTTY = true;
            if (sessionOpen_ && !sessionName_.empty()) {
                out_ = std::fopen(sessionName_.c_str(), "ab");
                if (out_) {
                    OUTONTTY = false;
                    OUTTOSESS = true;
                    outName_ = sessionName_;
                    outTemp_.clear();
                    outFailed_ = false;
                } else {
                    outName_ = sessionName_;
                    writeFailed();
                }
            }
        } else {
            // Closing the session report itself does not end the session; only EndSESSION clears
            // sessionOpen_.
            closeOutput();
            OUTTOSESS = false;
            OUTONTTY = true;
        }
    }
}

void ReadWrite::StartSESSION() {
    // 116 opens kind 16 without a prompt, under PrefixName + SessFileName.
    OPENIO(false, true, 116);
    WRITESTRING("Torv session report:");
    WRITELN();
}

void ReadWrite::EndSESSION() {
    WRITESTRING("End of Analyser session.");
    WRITELN();
    if (OUTTOSESS) {
        closeOutput();
        OUTTOSESS = false;
        OUTONTTY = true;
    }
    // Releasing the duplicate descriptor gives up the lock. With sessionOpen_ false, later CLOSEIO
    // calls no longer reopen the report.
    if (sessionLock_ >= 0) ::close(sessionLock_);
    sessionLock_ = -1;
    sessionOpen_ = false;
}

bool ReadWrite::OPENOPTS() {
    // The option file is read only when no input file is open, since it becomes the input channel.
    if (!INFROMTTY) return false;
    const std::string name = PrefixName + OptFileName;
    in_ = openForReading(name);
    if (!in_) return false;
    INFN = name;
    INFROMTTY = false;
    MUSTAGAIN = false;
    Done = true;
    return true;
}

void ReadWrite::READCMD() {
    const std::string name = PrefixName + CmdFileName;
    std::FILE* f = openForReading(name);
    if (!f) return;
    WriteText("Reading command file");
    WriteLn();
    uint32_t n = 0;
    // Carriage returns are dropped. Reading stops when CB is full, and an empty file leaves
    // command mode off.
    for (int c; n < CB.size() && (c = std::fgetc(f)) != EOF;) {
        if (c == '\r') continue;
        CB[n++] = static_cast<char>(c);
    }
    std::fclose(f);
    if (n == 0) return;
    // BufL is the index of the last buffered key and CI the next one to hand out.
    BufL = n - 1;
    CI = 0;
    CMD = true;
    WriteText("To leave batch mode, type <H> !");
    WriteLn();
}

// ---------------------------------------------------------------- reading

int ReadWrite::fileGetc() {
    // Skipping CR makes CRLF lines read as LF lines. A 0x1A byte ends the input just like the end
    // of the file.
    for (;;) {
        const int c = std::fgetc(in_);
        if (c == '\r') continue;
        if (c == EOF) {
            if (std::ferror(in_)) {
                WriteText(" read error");
                WriteLn();
                CloseAll();
                throw FatalError(" read error");
            }
            return -1;
        }
        if (c == 0x1A) return -1;
        return c;
    }
}

// MUSTAGAIN hands back the last character once more, as a one-character push-back.
void ReadWrite::READ(char& ch) {
    if (MUSTAGAIN) {
        MUSTAGAIN = false;
        ch = OLDCH;
        return;
    }
    // From a file, the end of input reads as NUL with Done false, and no echo is written.
    if (!INFROMTTY) {
        const int c = fileGetc();
        if (c < 0) {
            ch = NUL;
            Done = false;
        } else {
            ch = static_cast<char>(c);
            Done = true;
        }
    } else {
        // Terminal keys are upper-cased and echoed, except '?' and BS, which mean "delete".
        ReadB(ch);
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (ch == LF) WriteLn();
        else if (ch == NUL) Done = false; // the keystrokes have ended
        else if (ch != '?' && ch != BS) Write(ch);
    }
    OLDCH = ch;
}

void ReadWrite::READLN() {
    // Starting from OLDCH means that when the last character read was already LF, nothing more is
    // consumed.
    char ch = OLDCH;
    while (ch != LF) {
        READ(ch);
        if (ch == NUL && !INFROMTTY) break; // the end of a file ends the line too
        if (INFROMTTY && ch == ESC) break;
    }
}

void ReadWrite::READCARD(uint32_t& n, char& ch, bool& ok) {
    // At the terminal, digits and punctuation up to '@' and 'Q' are echoed, and other printable
    // keys show as a blank.
    auto next = [&](char& c) {
        if (INFROMTTY && !MUSTAGAIN) {
            ReadB(c);
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (c == LF) WriteLn();
            else if ((c >= ' ' && c <= '@') || c == 'Q') Write(c);
            else if (c != '?' && c != BS && c != NUL) Write(' ');
            OLDCH = c;
        } else {
            READ(c);
        }
    };
    for (;;) {
        n = 0;
        ok = false;
        next(ch);
        // Leading blanks and control characters are skipped. NUL, LF or terminal Escape returns
        // with ok false and n 0.
        while (static_cast<unsigned char>(ch) <= ' ') {
            // Escape from the terminal (also what a run without keyboard reads) ends the number too.
            if (ch == NUL || ch == LF || (ch == ESC && INFROMTTY)) return;
            next(ch);
        }
        // One '+' may precede the digits.
        if (ch == '+') next(ch);
        if (!std::isdigit(static_cast<unsigned char>(ch))) return; // the non-digit is consumed and returned
        uint64_t v = 0;
        bool overflow = false;
        // Digits keep being consumed past overflow. The value sticks at 4294967295 and
        // CardOverflow is set, so "4294967296" reads as 4294967295.
        while (std::isdigit(static_cast<unsigned char>(ch))) {
            v = v * 10 + static_cast<uint64_t>(ch - '0');
            if (v > 0xFFFFFFFFull) {
                overflow = true;
                v = 0xFFFFFFFFull;
            }
            next(ch);
        }
        n = static_cast<uint32_t>(v);
        CardOverflow = overflow;
        // A '?' or BS right after the digits at the terminal shows "\>" and reads the number again
        // from scratch.
        if (INFROMTTY && (ch == '?' || ch == BS)) {
            WriteText("\\>");
            continue;
        }
        ok = true;
        return;
    }
}

void ReadWrite::ReadB(char& ch) {
    if (CMD) {
        const int waiting = term.pollKey();
        // A pending 'H' or 'h', or a used-up buffer, ends command mode, and the key then comes
        // from the keyboard.
        if (waiting == 'H' || waiting == 'h' || CI > BufL || CI >= CB.size()) {
            CMD = false;
        } else {
            ch = CB[CI++];
            return;
        }
    }
    // KeysOnlyFromBuffer answers NUL instead of waiting at the keyboard; READ turns that into Done
    // false.
    if (KeysOnlyFromBuffer) {
        ch = NUL;
        return;
    }
    Read(ch);
}

void ReadWrite::Read(char& ch) {
    const int c = term.readKey();
    if (c < 0) ch = ESC; // no keyboard: prompts behave as Escape, questions answer no
    else if (c == '\r') ch = LF;
    else if (c == 0x7F) ch = BS;
    else ch = static_cast<char>(c);
}

// ---------------------------------------------------------------- writing

void ReadWrite::writeOut(const char* data, size_t n) {
    if (outFailed_) return; // the rest of a failed file is dropped; the failure was said once
    if (std::fwrite(data, 1, n, out_) != n) writeFailed();
}

void ReadWrite::WRITE(char ch) {
    // On the terminal, LF and '@' are not shown; line ends reach the terminal only through
    // WRITELN.
    if (!OUTONTTY && out_) {
        writeOut(&ch, 1);
    } else if (ch != LF && ch != '@') {
        Write(ch);
    }
}

void ReadWrite::WRITELN() {
    if (!OUTONTTY && out_) {
        // Files get CRLF line ends. AutoFlush pushes every line to the file at once and catches a
        // failing write at that line.
        writeOut("\r\n", 2);
        if (AutoFlush && !outFailed_ && std::fflush(out_) != 0) writeFailed();
    } else {
        WriteLn();
    }
}

void ReadWrite::WRITESTRING(const std::string& s) {
    // Text stops at the first NUL and after 80 characters.
    const size_t n = std::min<size_t>(std::min(s.size(), s.find('\0')), 80);
    if (!OUTONTTY && out_) writeOut(s.data(), n);
    else
        for (size_t i = 0; i < n; ++i) WRITE(s[i]);
}

void ReadWrite::SHOWSTRING(const std::string& s, bool ln) {
    WriteText(s.substr(0, std::min<size_t>(std::min(s.size(), s.find('\0')), 80)));
    if (ln) WriteLn();
}

// DISPLAY writes to the terminal and, when a file is the output channel, to that file as well.
void ReadWrite::DISPLAY(const std::string& s, bool ln) {
    const std::string t = s.substr(0, std::min<size_t>(s.size(), 80));
    WriteText(t);
    if (!OUTONTTY && out_) writeOut(t.data(), t.size());
    if (ln) {
        WriteLn();
        if (!OUTONTTY && out_) WRITELN();
    }
}

void ReadWrite::Write(char ch) {
    if (!TermSilent) term.write(std::string_view(&ch, 1));
}
void ReadWrite::WriteLn() {
    if (!TermSilent) term.write("\n");
}
void ReadWrite::WriteText(const std::string& s) {
    if (!TermSilent) term.write(s);
}

// There is always at least one leading blank unless w is 0. CardText(42,5) gives "   42", while
// CardText(123456,5) gives " 123456".
std::string ReadWrite::CardText(uint64_t c, uint32_t w) {
    const std::string d = std::to_string(c);
    if (w == 0) return d;
    return std::string(std::max<size_t>(w, d.size() + 1) - d.size(), ' ') + d;
}

// Unlike CardText, no blank is forced: WrcText(123456,5) gives "123456".
std::string ReadWrite::WrcText(uint64_t c, uint32_t w) {
    const std::string d = std::to_string(c);
    return d.size() >= w ? d : std::string(w - d.size(), ' ') + d;
}

void ReadWrite::WRITEINT(int64_t i, uint32_t w) {
    const std::string d = std::to_string(i);
    // Like CardText, this always leaves at least one blank before the number, minus sign included.
    const size_t width = std::max<size_t>(std::max<uint32_t>(w, 1), d.size() + 1);
    for (size_t k = d.size(); k < width; ++k) WRITE(' ');
    for (char c : d) WRITE(c);
}

void ReadWrite::WRITECARD(uint64_t c, uint32_t w) {
    for (char ch : CardText(c, w)) WRITE(ch);
}

void ReadWrite::WRC(uint64_t c, uint32_t w) {
    for (char ch : WrcText(c, w)) WRITE(ch);
}

// Padding fills up to w, then ch and the digits follow. WRCARD(42,4,'=') gives "===42", and
// WRCARD(42,4,':') gives "  :42".
void ReadWrite::WRCARD(uint64_t c, uint32_t w, char ch) {
    const std::string d = std::to_string(c);
    for (size_t k = d.size(); k < w; ++k) WRITE(ch == '=' ? '=' : ' ');
    WRITE(ch);
    for (char x : d) WRITE(x);
}

void ReadWrite::WriteCrd(uint64_t c, uint32_t w) { WriteText(CardText(c, w)); }

// This is the digit count plus one, which is the width CardText uses whenever w is not larger.
uint32_t ReadWrite::BREITE(uint64_t c) { return static_cast<uint32_t>(std::to_string(c).size()) + 1; }

// ---------------------------------------------------------------- dialogue

bool ReadWrite::ACKN(const std::string& question) {
    std::string q = question;
    // The question is padded with dots to 50 characters. Only Y or y counts as yes, so Escape from
    // a run without keyboard answers no.
    if (q.size() < 50) q.resize(50, '.');
    WriteText(q + "? Y/N ");
    char ch;
    ReadB(ch);
    const bool yes = ch == 'y' || ch == 'Y';
    WriteText(yes ? "Y" : "N");
    WriteLn();
    return yes;
}

bool ReadWrite::QTOEND() {
    // The host is asked first through Notify; only when it does not ask to stop is a waiting key
    // checked for '@' or Q.
    NotifyInfo.bool_ = false;
    Notify(NotifyInfoType::askStop);
    if (NotifyInfo.bool_) return true;
    const int k = term.pollKey();
    return k == '@' || k == 'Q' || k == 'q';
}

// ---------------------------------------------------------------- progress counter

void ReadWrite::INITZAHL() {
    NotifyInfo.card = 0;
    Notify(NotifyInfoType::setCounter);
    std::memset(ZAHL, '0', sizeof ZAHL);
    // The 12 blanks make room for the counter that ZAEHLER then draws over with backspaces.
    if (term.interactive()) WriteText(std::string(12, ' '));
}

void ReadWrite::ZAEHLER(bool show) {
    Notify(NotifyInfoType::incCounter);
    size_t i = 0;
    while (i < sizeof ZAHL && ZAHL[i] == '9') ZAHL[i++] = '0';
    if (i < sizeof ZAHL) ++ZAHL[i];
    if (show && term.interactive()) {
        // A few redraws a second are all a person can read; one per state would make the terminal,
        // not the analysis, the bottleneck. A redraw writes the whole field, least significant digit
        // at its right end.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCounterDraw_ < std::chrono::milliseconds(250)) return;
        lastCounterDraw_ = now;
        // The drawing starts with one backspace per digit to move back over the last drawing.
        // Leading zeros show as blanks, but the lowest digit is always shown.
        std::string s(sizeof ZAHL, BS);
        bool leading = true;
        for (size_t k = sizeof ZAHL; k-- > 0;) {
            if (leading && ZAHL[k] == '0' && k > 0) s += ' ';
            else { leading = false; s += ZAHL[k]; }
        }
        WriteText(s);
    }
}

void ReadWrite::RESETZAHL(uint64_t n) {
    // NotifyInfo.card keeps only the low 32 bits, and digits beyond the size of ZAHL are dropped.
    NotifyInfo.card = static_cast<uint32_t>(n);
    Notify(NotifyInfoType::setCounter);
    for (char& d : ZAHL) {
        d = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

void ReadWrite::REINITZAHL() {
    // Redraws the counter without backspaces, for a fresh place on the terminal.
    std::string s;
    bool leading = true;
    for (size_t k = sizeof ZAHL; k-- > 0;) {
        if (leading && ZAHL[k] == '0' && k > 0) s += ' ';
        else { leading = false; s += ZAHL[k]; }
    }
    WriteText(s);
}

void ReadWrite::WRITEZAHL() {
    WRITE(' ');
    // A leading blank is followed by the digits, most significant first, without leading zeros;
    // zero writes " 0".
    size_t k = sizeof ZAHL - 1;
    while (k > 0 && ZAHL[k] == '0') --k;
    for (size_t j = k + 1; j-- > 0;) WRITE(ZAHL[j]);
}

} // namespace torv
