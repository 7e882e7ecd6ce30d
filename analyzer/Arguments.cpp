/*
 * Reads the analyzer's program arguments into the engine's options and into an ArgumentEffects
 * record for the caller. Each argument after the program name is matched with `in` against the
 * keyword table, and the first entry it matches decides its action. An argument matching nothing
 * may be the net name (only when it is the last one and no option) or a version request; otherwise
 * it is recorded as ignored. Some actions consume the following argument as their value by
 * advancing the loop index. InitOptions first clears the file flags and resets the options, so the
 * arguments act on top of that reset.
 */
#include "analyzer/Arguments.h"

#include "analyzer/Matcher.h"
#include "engine/Engine.h"
#include "engine/files/OptionFile.h"

namespace torv {

// Written one per line by -help, before a blank line and the HelpDetails lines.
const char* const OptionSummary[13] = {" -black   -colour",  " -notimes -arctimed",  " -maximal -single -reduced",
                                       " -[no]priorities",   " -[no]greedy",         " -[no]sync",
                                       " -[no]names",        " -[no]opt <optfile>",  " -[no]cmd <cmdfile>",
                                       " -session <sessfile>", " -prefix <prefix>", " -reset   -help",
                                       " <filename>"};

// The nullptr entry ends the -help loop; every entry before it is printed as it stands.
const char* const HelpDetails[] = {
    "Usage: torvwinr [options] [netfile] < commands > results",
    "Options (any unique prefix, case-insensitive; defaults from OPTIONS.sna when it exists):",
    "  -black, -colour          token type: place/transition net (default) or coloured net",
    "  -notimes, -arctimed      arc time intervals ignored (default) or used (also -timed, -time=yes)",
    "  -maximal, -single, -reduced  firing mode: arbitrary maximal steps (default), single",
    "                           spontaneous transitions, maximal steps reduced w.r.t. diamonds",
    "  -[no]priorities          obey transition priorities (default: no)",
    "  -[no]greedy              use the greedy marks of transitions (default: no)",
    "  -[no]sync                use synchronisation sets NAME.syn (default: no)",
    "  -[no]names               write node names in node lists (default: no)",
    "  -options [file], -nooptions  read the option file (default OPTIONS.sna) / use the defaults",
    "  -cmd [file], -nocmd      keystrokes for questions from a command file (default COMMAND.sna)",
    "  -session file            name of the session report (default NAME.sna or SESSION.sna)",
    "  -prefix dir              folder prefix of every file name",
    "  -reset                   all options at their defaults",
    "  -nowindow                run without the status window (SIGINT acts as Stop)",
    "  -threads N               threads of the state-graph generation (default: one per core)",
    "  -help                    this text; --version the version",
    "  netfile                  the net; every file of the run is named after it",
    "Commands (one a line on standard input; an argument on the next line):",
    "  ReadNet FILE, WritePNML FILE, PreAnalyse, StateGraph, InitCTL, CheckCTL FORMULA,",
    "  ProofCTL FORMULA, ComputeSCCs, Liveness, Symmetry, Stubborn, PlaceInvariants,",
    "  TransitionInvariants, the Release... command of each, Wait, Quit",
    "Standard output: \"debug: \", \"info: \", \"result: \" and \"error: \" lines. Exit status: 0, 1 when an",
    "output file could not be written completely, 9 after a fatal condition.",
    nullptr};

namespace {

// One value per distinct effect; several keywords in Table share a value, so their spellings reach
// the same case of the switch.
enum class Act {
    Help, Black, Colour, NoTimes, Timed, NoPriorities, Priorities, Greedy, NoGreedy, Sync, NoSync,
    Single, Maximal, Reduced, Names, NoNames, Defaults, OptionsFile, NoCommand, Command, Session, Prefix,
    NoWindow, Threads
};

// `k` is the matcher's threshold: an argument matches `word` only when it is a case-insensitive
// prefix of it longer than k characters, so k sets the shortest accepted abbreviation.
struct Keyword {
    const char* word;
    unsigned k;
    Act act;
};

// The order decides what the short forms mean.
const Keyword Table[] = {
    {"-help", 1, Act::Help},           {"-black", 1, Act::Black},           {"-pnt", 1, Act::Black},
    {"-ptn", 1, Act::Black},           {"-toktyp=black", 8, Act::Black},    {"-colour", 1, Act::Colour},
    {"-cnt", 1, Act::Colour},          {"-cpn", 1, Act::Colour},            {"-toktyp=colour", 8, Act::Colour},
    {"-notimes", 3, Act::NoTimes},     {"-time=no", 6, Act::NoTimes},       {"-arctimed", 1, Act::Timed},
    {"-time=yes", 6, Act::Timed},      {"-time=arcs", 6, Act::Timed},       {"-timed", 1, Act::Timed},
    {"-times", 1, Act::Timed},         {"-nopriorities", 4, Act::NoPriorities}, {"-priorities", 4, Act::Priorities},
    {"-greedy", 2, Act::Greedy},       {"-nogreedy", 4, Act::NoGreedy},     {"-sync", 2, Act::Sync},
    {"-nosync", 4, Act::NoSync},       {"-single", 1, Act::Single},         {"-fmod=single", 6, Act::Single},
    {"-maximal", 1, Act::Maximal},     {"-fmod=maximal", 6, Act::Maximal},  {"-fmod=normal", 6, Act::Maximal},
    {"-reduced", 1, Act::Reduced},     {"-fmod=reduced", 1, Act::Reduced},  {"-names", 1, Act::Names},
    {"-named", 1, Act::Names},         {"-nonames", 3, Act::NoNames},       {"-default", 1, Act::Defaults},
    {"-reset", 1, Act::Defaults},      {"-nooptions", 5, Act::Defaults},    {"-options", 1, Act::OptionsFile},
    {"-nocommand", 5, Act::NoCommand}, {"-nocmd", 5, Act::NoCommand},       {"-command", 3, Act::Command},
    {"-cmd", 3, Act::Command},         {"-session", 2, Act::Session},       {"-prefix", 4, Act::Prefix},
    {"-nowindow", 3, Act::NoWindow},   {"-threads", 2, Act::Threads},
};

} // namespace

ArgumentEffects GetOptionsFromArguments(Engine& e, const std::vector<std::string>& args) {
    ArgumentEffects fx;
    Options& o = e.opts;
    ReadWrite& io = e.io;
    const size_t n = args.size();
    // The next argument when it exists and is no option; it is then consumed.
    auto takeValue = [&](size_t& i, std::string& into) {
        // An argument starting with '-' is left for the next iteration and `into` keeps its old
        // value, so "-session -prefix x" changes only the prefix.
        if (i + 1 < n && !args[i + 1].starts_with("-")) into = args[++i];
    };
    // Starts at 1 because args[0] is the program name.
    for (size_t i = 1; i < n; ++i) {
        const std::string& a = args[i];
        const Keyword* match = nullptr;
        // Example of the order: "-p" (2 characters, more than k=1) is a prefix of "-pnt" and
        // selects Black before "-priorities" or "-prefix" is tried; "-pr" fits neither "-pnt" nor
        // "-ptn" and is too short for their k=4, so it is ignored; "-prio" selects Priorities.
        for (const Keyword& kw : Table)
            if (in(a, kw.word, kw.k)) {
                match = &kw;
                break;
            }
        if (!match) {
            // Only the last argument can name the net; a bare word anywhere else ends up in
            // fx.ignored.
            if (i == n - 1 && !a.starts_with("-")) {
                io.SetDefault(a);
                o.AutoPntFile = true;
            } else if (a == "--version" || (a.size() > 3 && in(a, "-version", 2))) {
                fx.version = true;
            } else {
                fx.ignored.push_back(a);
            }
            continue;
        }
        switch (match->act) {
        case Act::Help:
            // The help text is written at once, and later arguments are still processed; the
            // caller learns of it through fx.help.
            for (const char* line : OptionSummary) {
                io.WriteText(line);
                io.WriteLn();
            }
            io.WriteLn();
            for (const char* const* line = HelpDetails; *line; ++line) {
                io.WriteText(*line);
                io.WriteLn();
            }
            fx.help = true;
            break;
        case Act::Black: o.TOKTYP = 'B'; break;
        case Act::Colour: o.TOKTYP = 'C'; break;
        case Act::NoTimes: o.TIMED = false; break;
        case Act::Timed: o.TIMED = true; break;
        case Act::NoPriorities: o.PRIORS = false; break;
        case Act::Priorities: o.PRIORS = true; break;
        case Act::Greedy: o.UseGreedyness = true; break;
        case Act::NoGreedy: o.UseGreedyness = false; break;
        case Act::Sync: o.UseSync = true; break;
        case Act::NoSync: o.UseSync = false; break;
        case Act::Single: o.FMOD = 'S'; break;
        case Act::Maximal: o.FMOD = 'N'; break;
        case Act::Reduced: o.FMOD = 'D'; break;
        case Act::Names: o.PCL = o.PNA = o.TCL = o.TNA = true; break;
        case Act::NoNames: o.PCL = o.PNA = o.TCL = o.TNA = false; break;
        case Act::Defaults:
            // The flag is set before ReSetOptions runs, so the reset sees it; -options below sets
            // it false in the same order.
            o.IgnoreOptsFile = true;
            ReSetOptions(e);
            break;
        case Act::OptionsFile:
            o.IgnoreOptsFile = false;
            // A file name given here replaces OptFileName before the reset; without one the
            // previous name is kept.
            takeValue(i, io.OptFileName);
            ReSetOptions(e);
            break;
        case Act::NoCommand: o.IgnoreCmdFile = true; break;
        case Act::Command:
            o.IgnoreCmdFile = true;
            io.AutoCmdFile = true;
            // Without a following value, READCMD uses the CmdFileName already set.
            takeValue(i, io.CmdFileName);
            io.READCMD();
            // Options are read again only when io.CMD is set after READCMD.
            if (io.CMD) {
                ReadOpts(e);
                io.WriteText(std::string(71, '\b') + std::string(71, ' '));
                io.WriteLn();
            }
            break;
        case Act::Session: takeValue(i, io.SessFileName); break;
        case Act::Prefix: takeValue(i, io.PrefixName); break;
        case Act::NoWindow: fx.noWindow = true; break;
        case Act::Threads: {
            // A count of 1 to 1024; without one the keyword is ignored and the next argument stays.
            const std::string v = i + 1 < n ? args[i + 1] : std::string();
            // At most four digits keeps std::stoul far from overflow and rejects signs and blanks.
            // Example: "-threads 0" gives k=0 and "-threads 2048" gives 2048, both outside
            // 1..1024, so the keyword is ignored and the number is then examined as an argument of
            // its own.
            const bool digits = !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
            const unsigned k = digits ? static_cast<unsigned>(std::stoul(v)) : 0;
            if (k < 1 || k > 1024) {
                fx.ignored.push_back(a);
                break;
            }
            // The count is consumed only after it passed the range check.
            ++i;
            o.Threads = k;
            o.ThreadsGiven = true;
            break;
        }
        }
    }
    return fx;
}

ArgumentEffects InitOptions(Engine& e, const std::vector<std::string>& args) {
    // All three flags are cleared before the reset, so flags from an earlier call do not reach
    // ReSetOptions; the arguments then override what the reset produced.
    e.opts.IgnoreOptsFile = e.opts.IgnoreCmdFile = e.opts.AutoPntFile = false;
    ReSetOptions(e);
    return GetOptionsFromArguments(e, args);
}

} // namespace torv
