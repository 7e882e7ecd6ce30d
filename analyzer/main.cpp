// torvwinr: the batch net analyzer. Command lines on standard input, result lines on standard output,
// detailed results in the session report.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "analyzer/Arguments.h"
#include "analyzer/Interpreter.h"
#include "analyzer/Windowless.h"
#ifdef TORV_WINDOW
#include "analyzer/Windowed.h"
#endif
#include "engine/Engine.h"
#include "engine/core/FatalError.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    torv::ConsoleTerminal terminal;
    torv::Engine engine(terminal, torv::Profile::Standalone);
    bool writeFailed = false;
    try {
        const torv::ArgumentEffects fx = torv::InitOptions(engine, args);
#ifdef TORV_WINDOW
        if (!fx.noWindow && torv::DisplayAvailable()) return torv::RunWithWindow(engine, terminal, argc, argv);
#else
        (void)fx;
#endif
        torv::Windowless window(STDIN_FILENO, [&](torv::NotifyInfoType what) { engine.io.Notify(what); });
        torv::Interpreter interpreter(engine, window, std::cout);
        interpreter.Start();
        interpreter.Run();
        interpreter.End();
        window.EndRun();
        writeFailed = interpreter.writeFailed();
    } catch (const torv::FatalError& e) {
        terminal.write(std::string(e.what()) + "\n");
        engine.io.CloseAll();
        return torv::FatalError::ExitCode;
    }
    // An output file that could not be written completely must not look like a clean run.
    return writeFailed ? 1 : 0;
}
