#pragma once
// The channel layer: one current input channel (the terminal or one input file) and one current
// output channel (the terminal, the session report or one result file); files named by their kind;
// the number writers, yes/no questions, the progress counter and keystrokes from the console or from
// the keystroke buffer of a command file.
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Notify.h"
#include "engine/core/Options.h"
#include "engine/files/Terminal.h"

namespace torv {

constexpr char LF = '\n';
constexpr char NUL = '\0';
constexpr char ESC = 0x1B;
constexpr char BS = 0x08;

struct FileKind {
    const char* pattern;     // "*.ext"
    const char* description;
};
FileKind KindInfo(uint32_t kind, Profile profile);

class ReadWrite {
public:
    ReadWrite(Terminal& term, Profile profile);
    ~ReadWrite();
    ReadWrite(const ReadWrite&) = delete;
    ReadWrite& operator=(const ReadWrite&) = delete;

    Terminal& term;
    const Profile profile;

    // Notification of the front end.
    NotifyProcType Notify = [](NotifyInfoType) {};
    NotifyInfoRec NotifyInfo;

    // Channel state.
    bool INFROMTTY = true;
    bool OUTONTTY = true;
    bool OUTTOSESS = false;
    bool CMD = false;
    bool AutoFile = false;
    bool AutoCmdFile = false;
    bool AutoFlush = true;
    bool MUSTAGAIN = false;
    char OLDCH = ' ';
    bool Done = true;
    bool TermSilent = false;   // terminal output switched off (e.g. while a predicate is read for a formula)
    bool CardOverflow = false; // the last READCARD met a number beyond 32 bits (kept at 0FFFFFFFFH)
    // While set, the end of the keystroke buffer reads as NUL instead of going on at the console: a
    // dialogue that runs on the keystrokes of a command file ends with them.
    bool KeysOnlyFromBuffer = false;
    uint32_t ZL = 80;
    uint32_t BufL = 2047;
    uint32_t CI = 0;
    std::string CB = std::string(2048, 'Q');
    std::string DEFAULT = "net00.pnt";
    std::string INFN, OUTFN;
    std::string OptFileName = "OPTIONS.sna", CmdFileName = "COMMAND.sna", SessFileName = "SESSION.sna";
    std::string PrefixName;
    std::string DEFEXT = "*.pnt", DEFSTR = "Petri net";
    char ZAHL[12];
    std::chrono::steady_clock::time_point lastCounterDraw_{}; // the counter's last redraw on the terminal

    // File names are kept up to the length of a path on this system (longer than the classic 80).
    void SetDefault(const std::string& name) { DEFAULT = name.substr(0, 4095); }
    uint32_t DEFLENG() const { return static_cast<uint32_t>(DEFAULT.size()); }

    // Opening and closing.
    int OPENIO(bool in, bool out, uint32_t kind);
    void CLOSEIO(bool in, bool out);
    void GETNAME(std::string& name, bool& ok, bool ask, bool input, uint32_t kind);
    static bool FileExists(const std::string& name);
    void StartSESSION();
    void EndSESSION();
    bool OPENOPTS();
    void READCMD();
    void CloseAll(); // closes every file, as before a fatal end; a result file being written is dropped

    // Output files that could not be written completely since the last call (each name once), for
    // the front end's result lines. A result file is written to a temporary file beside it and only
    // renamed into place when it was closed without error, so a failed one leaves the old file as it was.
    std::vector<std::string> TakeWriteErrors();
    bool AnyWriteError() const { return anyWriteError_; }
    // Problems the front end should report as failure lines after the running command.
    void ReportProblem(const std::string& text) { problems_.push_back(text); }
    std::vector<std::string> TakeProblems();
    // The session report's name once it has been opened (another name when the first was in use).
    const std::string& SessionName() const { return sessionName_; }

    // Reading.
    void READ(char& ch);
    void READAGAIN() { MUSTAGAIN = true; }
    bool EOLN() const { return OLDCH == LF; }
    void READLN();
    void READCARD(uint32_t& n, char& ch, bool& ok);
    void ReadB(char& ch);
    void Read(char& ch);

    // Writing.
    void WRITE(char ch);
    void WRITELN();
    void WRITESTRING(const std::string& s);
    void SHOWSTRING(const std::string& s, bool ln);
    void DISPLAY(const std::string& s, bool ln);
    void Write(char ch);
    void WriteLn();
    void WriteText(const std::string& s); // a whole text to the terminal
    void WRITEINT(int64_t i, uint32_t w);
    void WRITECARD(uint64_t c, uint32_t w);
    void WRC(uint64_t c, uint32_t w);
    void WRCARD(uint64_t c, uint32_t w, char ch);
    void WriteCrd(uint64_t c, uint32_t w);
    static uint32_t BREITE(uint64_t c);

    // Dialogue.
    bool ACKN(const std::string& question);
    bool QTOEND();

    // Progress counter.
    void INITZAHL();
    void ZAEHLER(bool show);
    void RESETZAHL(uint64_t n);
    void REINITZAHL();
    void WRITEZAHL();

    // Formatting helpers shared by the writers.
    static std::string CardText(uint64_t c, uint32_t w);  // as WRITECARD writes it
    static std::string WrcText(uint64_t c, uint32_t w);   // as WRC writes it

    bool OutputIsFile() const { return out_ != nullptr; }
    bool InputIsFile() const { return in_ != nullptr; }

private:
    int fileGetc();
    void writeOut(const char* data, size_t n);
    void writeFailed();
    std::FILE* openOutput(std::string& name, bool session);
    std::FILE* openSession(std::string& name);
    bool closeOutput(); // FALSE when the file could not be written completely
    std::string kindName(uint32_t kind) const;
    bool promptName(std::string& name, bool input, uint32_t kind);

    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string sessionName_; // the session report's file name once it has been opened
    bool sessionOpen_ = false;
    int sessionLock_ = -1;    // holds the advisory lock on the session report for the whole session
    std::string outName_;     // the name the output file is written for
    std::string outTarget_;   // the file the temporary file replaces (a symbolic link's target)
    std::string outTemp_;     // the temporary file it is written to, renamed into place at the close
    bool outFailed_ = false;  // a write, flush or close of the output file failed
    bool anyWriteError_ = false;
    std::vector<std::string> writeErrors_, reported_, problems_;
    unsigned tempCount_ = 0;
};

} // namespace torv
