// Times whole processes: runs each command in turn, round after round (so that the machine's
// drift touches all alike), with stdout and stderr on /dev/null, and prints each command's
// median and fastest wall time in milliseconds, from fork to the end of its wait.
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

double runOnce(const std::vector<std::string> &command)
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
    ::waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "%s did not run\n", argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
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
    for (const auto &command : commands) {
        runOnce(command); // warm the caches once
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            times[c].push_back(runOnce(commands[c]));
        }
    }
    for (std::size_t c = 0; c < commands.size(); ++c) {
        std::sort(times[c].begin(), times[c].end());
        std::printf("%.2f %.2f\n", times[c][times[c].size() / 2], times[c].front());
    }
    return 0;
}
