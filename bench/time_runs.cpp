// Times whole processes: runs each command in turn, round after round (so that the machine's
// drift touches all alike), each round starting one command further on (so that each command
// takes each place in a round as often: its place moved a short run's ratio by a few per cent),
// with stdout and stderr on /dev/null. Prints each command's median and fastest wall time in
// milliseconds, from fork to the end of its wait, then the median over the rounds of its time
// divided by the first command's in the same round (so that the machine's drift cancels), and
// its median peak resident size in KiB.
//
// Usage: time_runs ROUNDS 'COMMAND [ARGUMENT...]' ...   (arguments split at spaces, no shell)
//
// Written here rather than taken from hyperfine, which times one command's runs after another's
// instead of taking the commands in turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> words(const std::string &command)
{
    std::istringstream in(command);
    std::vector<std::string> result;
    for (std::string word; in >> word;) {
        result.push_back(word);
    }
    return result;
}

struct Run
{
    double ms;
    long peakKib;
};

Run runOnce(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command) {
        argv.push_back(const_cast<char *>(word.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "%s did not run\n", argv[0]);
        std::exit(1);
    }
    return Run { std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROUNDS 'COMMAND...' ...\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<std::vector<std::string>> commands;
    for (int i = 2; i < argc; ++i) {
        commands.push_back(words(argv[i]));
    }
    std::vector<std::vector<double>> times(commands.size());
    std::vector<std::vector<double>> ratios(commands.size());
    std::vector<std::vector<double>> peaks(commands.size());
    for (const auto &command : commands) {
        runOnce(command); // warm the caches once
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < commands.size(); ++step) {
            const std::size_t c = (std::size_t(round) + step) % commands.size();
            const Run run = runOnce(commands[c]);
            times[c].push_back(run.ms);
            peaks[c].push_back(double(run.peakKib));
        }
        for (std::size_t c = 0; c < commands.size(); ++c) {
            ratios[c].push_back(times[c].back() / times[0].back());
        }
    }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::printf("%.2f %.2f %.4f %.0f\n", median(times[c]),
            *std::min_element(times[c].begin(), times[c].end()), median(ratios[c]),
            median(peaks[c]));
    }
    return 0;
}
