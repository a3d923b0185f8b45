// Start-up as the user meets it: from starting the real program (`tambelio`, which loads
// data/app.so) to its sign-in screen painted, on the five-year file (about 1,000,000 stays),
// beside a bare Qt Widgets window of 20 buttons (bench_bare_window) measured the same way in
// the same run; and the peak memory (maximum resident set) of both.
//
//   bench_startup [--data-dir=DIR] [Google Benchmark flags]
//
// Each run is a fresh process started with posix_spawn under the offscreen platform (a
// QT_QPA_PLATFORM already set, xcb under xvfb-run for example, is kept), with
// TAMBELIO_QUIT_AFTER_PAINT naming the widget to wait for ("login", the name the root gives
// the sign-in screen; "bare-window"): the process writes that name on its standard output once that
// frame is drawn, and quits. The time runs from just before the spawn to that line; the peak memory
// is ru_maxrss from wait4. The five-year file is built once in DIR (default:
// $TMPDIR/tambelio-bench), shared with bench_storage; a copy with an administrator and a guard
// serves as the program's data folder (DIR/startup).
//
// With TAMBELIO_WINE_STAGE naming the Windows program's staged folder (scripts/win/build.sh:
// build-win/stage), the Windows build is measured too, under Wine (/usr/lib/wine/wine64) in a
// prefix of its own (DIR/startup/wine, made once) whose %APPDATA%\TAMBELIO holds the same file.
// Wine needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb, so that the Linux build
// paints on the same server.
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/auth.h"
#include "core/park_database.h"
#include "core/park_store.h"
#include "storage_dataset.h"

extern char** environ;

using namespace tambelio;
using namespace tambelio::bench;

namespace {

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 12, 15, 18);
constexpr int kPaintTimeoutMs = 120'000;

struct Program {
    const char* label;
    std::string path;
    std::string widget;  // objectName whose first paint ends the run
    std::vector<double> seconds;
    std::vector<long> peakKiB;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // added to the launcher's
};

constexpr char kWine[] = "/usr/lib/wine/wine64";

struct Sample {
    double seconds = 0;
    long peakKiB = 0;
    std::string error;
};

std::string g_dataHome;      // XDG_DATA_HOME of the started programs
std::string g_configHome;    // XDG_CONFIG_HOME: no printer chosen
std::string g_logDir;        // their error output, one file per program
long g_launcherPeakKiB = 0;  // this process's own, at the last start

long ownPeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// DIR/startup/data/TAMBELIO/tambelio.db: a copy of the five-year file with an administrator
// and a guard, so that the program opens on its sign-in screen. Made again when the
// five-year file changes.
bool prepareDataFolder(const QString& dir) {
    const QString source = dir + QStringLiteral("/stays_1M.db");
    openDataset({source, 5 * 365 + 1, kNow});
    const QFileInfo info(source);
    const QString stamp =
        QString::number(info.size()) + u' ' + info.lastModified().toString(Qt::ISODateWithMs);

    const QString folder = dir + QStringLiteral("/startup/data/TAMBELIO");
    const QString target = folder + QStringLiteral("/tambelio.db");
    if (QFile::exists(target) &&
        ParkStore(*openParkDatabase(target)).meta(QStringLiteral("bench_startup")) == stamp) {
        return true;
    }
    std::fprintf(stderr, "Copie de %s avec des utilisateurs…\n", qPrintable(source));
    QDir().mkpath(folder);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(target + QLatin1String(suffix));
    }
    if (!QFile::copy(source, target)) {
        std::fprintf(stderr, "Copie impossible vers %s\n", qPrintable(target));
        return false;
    }
    auto db = openParkDatabase(target);
    ParkStore store(*db);
    AuthService auth(store, systemClock());
    auth.createUser(QStringLiteral("Awa"), QStringLiteral("1234"), UserRole::admin);
    auth.createUser(QStringLiteral("Moussa"), QStringLiteral("2580"), UserRole::gardien);
    store.setMeta(QStringLiteral("bench_startup"), stamp);
    return true;
}

std::vector<std::string> childEnvironment(const Program& program) {
    // Set here, over the launcher's own variables: the data folders, the widget to wait for, and
    // the program's own variables.
    std::vector<std::string> own{"XDG_DATA_HOME=" + g_dataHome, "XDG_CONFIG_HOME=" + g_configHome,
                                 "TAMBELIO_QUIT_AFTER_PAINT=" + program.widget};
    own.insert(own.end(), program.environment.begin(), program.environment.end());
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    auto setHere = [&](std::string_view entry) {
        return std::any_of(own.begin(), own.end(),
                           [&](const std::string& mine) { return nameOf(mine) == nameOf(entry); });
    };
    // Offscreen, unless the launcher or the program chose a platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && !setHere("QT_QPA_PLATFORM=")) {
        own.emplace_back("QT_QPA_PLATFORM=offscreen");
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!setHere(*e)) {
            env.emplace_back(*e);
        }
    }
    env.insert(env.end(), own.begin(), own.end());
    return env;
}

std::string logPath(const Program& program) {
    return g_logDir + "/" + program.label + ".log";
}

std::string logTail(const Program& program) {
    std::ifstream log(logPath(program));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return text.size() > 800 ? text.substr(text.size() - 800) : text;
}

// One start of `program`, up to the line that says its widget is painted, then to its end.
Sample launch(const Program& program) {
    Sample sample;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        sample.error = "pipe";
        return sample;
    }
    const std::vector<std::string> env = childEnvironment(program);
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.path.c_str())};
    for (const std::string& argument : program.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath(program).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // A child's ru_maxrss is at least this process's peak at the spawn (the memory it runs in
    // until exec): checked below to lie under the child's own.
    g_launcherPeakKiB = ownPeakKiB();
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        sample.error = std::string("posix_spawn: ") + std::strerror(spawned);
        return sample;
    }

    // Reads until the marker line, then on to the end so that the program never writes to a
    // closed pipe.
    std::string text;
    bool painted = false;
    char buffer[4096];
    const std::string marker = program.widget + "\n";
    for (;;) {
        pollfd fd{out[0], POLLIN, 0};
        if (poll(&fd, 1, kPaintTimeoutMs) <= 0) {
            kill(pid, SIGKILL);
            sample.error = "no answer within " + std::to_string(kPaintTimeoutMs / 1000) + " s";
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        // A Windows program's text mode ends lines with CR LF.
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\r') {
                text.push_back(buffer[i]);
            }
        }
        if (!painted &&
            (text.rfind(marker, 0) == 0 || text.find("\n" + marker) != std::string::npos)) {
            painted = true;
            sample.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(out[0]);

    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakKiB = usage.ru_maxrss;
    if (sample.error.empty() && !painted) {
        sample.error = "ended without painting " + program.widget;
    }
    if (sample.error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        sample.error = "ended with status " + std::to_string(status);
    }
    if (sample.error.empty() && sample.peakKiB <= g_launcherPeakKiB) {
        sample.error = "peak memory not above the launcher's own";
    }
    if (!sample.error.empty()) {
        sample.error += "; " + logPath(program) + ":\n" + logTail(program);
    }
    return sample;
}

void startUp(benchmark::State& state, Program* program) {
    long peak = 0;
    for (auto _ : state) {
        const Sample sample = launch(*program);
        if (!sample.error.empty()) {
            state.SkipWithError(sample.error.c_str());
            break;
        }
        state.SetIterationTime(sample.seconds);
        program->seconds.push_back(sample.seconds);
        program->peakKiB.push_back(sample.peakKiB);
        peak = std::max(peak, sample.peakKiB);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

template <typename T>
double median(std::vector<T> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? static_cast<double>(values[mid])
                                  : (static_cast<double>(values[mid - 1]) + values[mid]) / 2.0;
}

// DIR/startup/wine: a Wine prefix whose %APPDATA%\TAMBELIO is a copy of the Linux build's data
// folder. Empty on success, else why.
std::string prepareWinePrefix(const QString& dir, Program& wine) {
    const QString prefix = dir + QStringLiteral("/startup/wine");
    const std::string prefixEnv = "WINEPREFIX=" + prefix.toStdString();
    if (!QFile::exists(prefix + QStringLiteral("/system.reg"))) {
        std::fprintf(stderr, "Préfixe Wine %s…\n", qPrintable(prefix));
        const std::string command =
            prefixEnv + " WINEDEBUG=-all " + kWine +
            " wineboot -i > /dev/null 2>&1 && WINEPREFIX=" + prefix.toStdString() +
            " /usr/lib/wine/wineserver -w";
        if (std::system(command.c_str()) != 0) {
            return "wineboot failed";
        }
    }
    const QDir users(prefix + QStringLiteral("/drive_c/users"));
    QString user;
    for (const QString& name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (name != u"Public") {
            user = name;
        }
    }
    if (user.isEmpty()) {
        return "no user in the prefix";
    }
    const QString folder = users.filePath(user) + QStringLiteral("/AppData/Roaming/TAMBELIO");
    const QString source =
        QString::fromStdString(g_dataHome) + QStringLiteral("/TAMBELIO/tambelio.db");
    const QString target = folder + QStringLiteral("/tambelio.db");
    QDir().mkpath(folder);
    if (!QFile::exists(target) ||
        QFileInfo(target).lastModified() < QFileInfo(source).lastModified()) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            QFile::remove(target + QLatin1String(suffix));
        }
        if (!QFile::copy(source, target)) {
            return "copy to " + target.toStdString() + " failed";
        }
    }
    // The Windows build has its own platform plug-in only.
    wine.environment = {prefixEnv, "WINEDEBUG=-all",
                        "WINEDLLOVERRIDES=mscoree,mshtml=", "QT_QPA_PLATFORM=windows"};
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QString dir;
    std::vector<char*> args = takeDataDirectory(argc, argv, dir);
    // Repetitions of the two programs alternate, so that a busy moment of the machine does not
    // fall on one of them only.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::strncmp(a, "--benchmark_enable_random_interleaving", 37) == 0;
        })) {
        args.insert(args.begin() + 1, interleave);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    // In a child process, so that building the file does not raise this process's peak
    // memory, which a spawned child's ru_maxrss starts from.
    const pid_t preparer = fork();
    if (preparer == 0) {
        try {
            _exit(prepareDataFolder(dir) ? 0 : 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
    }
    int prepared = -1;
    if (preparer < 0 || waitpid(preparer, &prepared, 0) < 0 || !WIFEXITED(prepared) ||
        WEXITSTATUS(prepared) != 0) {
        std::fprintf(stderr, "Préparation des données impossible\n");
        return 1;
    }
    g_dataHome = (dir + QStringLiteral("/startup/data")).toStdString();
    g_configHome = (dir + QStringLiteral("/startup/config")).toStdString();
    g_logDir = (dir + QStringLiteral("/startup")).toStdString();
    QDir().mkpath(QString::fromStdString(g_configHome));

    static Program bare{
        "bare_window_20_buttons", TAMBELIO_BARE_WINDOW_PROGRAM, "bare-window", {}, {}, {}, {}};
    static Program tambelio{"tambelio_sign_in_1M_stays", TAMBELIO_PROGRAM, "login", {}, {}, {}, {}};
    static Program wine{
        "tambelio_windows_under_wine_sign_in_1M_stays", kWine, "login", {}, {}, {}, {}};
    std::vector<Program*> programs{&bare, &tambelio};
    if (const QString stage = qEnvironmentVariable("TAMBELIO_WINE_STAGE"); !stage.isEmpty()) {
        // Z: is the Unix root in every Wine prefix.
        wine.arguments = {"Z:" + QDir(stage)
                                     .absoluteFilePath(QStringLiteral("tambelio.exe"))
                                     .replace(u'/', u'\\')
                                     .toStdString()};
        if (const std::string error = prepareWinePrefix(dir, wine); !error.empty()) {
            std::fprintf(stderr, "Wine : %s\n", error.c_str());
            return 1;
        }
        programs.push_back(&wine);
    }
    // One start of each first: disk caches and font caches warm, and a broken set-up shows
    // here with its log.
    for (Program* program : programs) {
        const Sample warm = launch(*program);
        if (!warm.error.empty()) {
            std::fprintf(stderr, "%s : %s\n", program->label, warm.error.c_str());
            return 1;
        }
    }
    for (Program* program : programs) {
        benchmark::RegisterBenchmark((std::string("startup/") + program->label).c_str(), startUp,
                                     program)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->Repetitions(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (bare.seconds.empty() || tambelio.seconds.empty()) {
        return 1;
    }
    const double bareMs = median(bare.seconds) * 1000;
    const double appMs = median(tambelio.seconds) * 1000;
    const double bareMiB = median(bare.peakKiB) / 1024;
    const double appMiB = median(tambelio.peakKiB) / 1024;
    std::printf(
        "\nMedians of %zu starts each (this process's own peak: %.1f MiB)\n"
        "  bare window, 20 buttons   %8.1f ms  %6.1f MiB\n"
        "  tambelio, sign-in screen  %8.1f ms  %6.1f MiB\n"
        "  ratio                     %8.2f    (goal: at most 3, and under 80 MiB)\n",
        std::min(bare.seconds.size(), tambelio.seconds.size()),
        static_cast<double>(g_launcherPeakKiB) / 1024, bareMs, bareMiB, appMs, appMiB,
        appMs / bareMs);
    if (!wine.seconds.empty()) {
        const double wineMs = median(wine.seconds) * 1000;
        std::printf(
            "  the Windows build under Wine %8.1f ms  %6.1f MiB  (%.2f × the Linux build)\n",
            wineMs, median(wine.peakKiB) / 1024, wineMs / appMs);
    }
    return 0;
}
