#include "platform/SystemUrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

#include "platform/ChildSetup.h"

namespace quillon {

namespace {

// The spawn errors in the codes the link label explains.
UrlOpenResult CodeOfSpawnError(int error) {
  switch (error) {
    case ENOENT:
      return UrlOpenResult::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return UrlOpenResult::kPathNotFound;
    case EACCES:
    case EPERM:
      return UrlOpenResult::kAccessDenied;
    case ENOMEM:
      return UrlOpenResult::kOutOfMemory;
    case EAGAIN:
    case E2BIG:
      return UrlOpenResult::kOutOfResources;
    case ENOEXEC:
      return UrlOpenResult::kBadProgram;
    case ETXTBSY:
      return UrlOpenResult::kSharingViolation;
    default:
      return UrlOpenResult::kUnknownFailure;
  }
}

// xdg-open's exit statuses: 0 done, 1 bad command line, 2 the address does not exist, 3 no tool
// to open it with, 4 the tool failed. 2 and 3 have codes of their own; the rest is unknown.
UrlOpenResult CodeOfFallbackStatus(int status) {
  if (!WIFEXITED(status)) return UrlOpenResult::kUnknownFailure;
  switch (WEXITSTATUS(status)) {
    case 0:
      return UrlOpenResult::kOpened;
    case 2:
      return UrlOpenResult::kFileNotFound;
    case 3:
      return UrlOpenResult::kNoAssociation;
    default:
      return UrlOpenResult::kUnknownFailure;
  }
}

struct Started {
  int error = 0;  // errno of the start, 0 when it started
  pid_t pid = -1;
};

// The child reads nothing from our terminal, keeps no descriptor of ours (a raw capture socket
// must not outlive us in a browser), sits in a process group of its own (Ctrl-C at the command
// line does not close the browser) and starts with no signal blocked or ignored.
Started Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  ChildSetup setup(POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(setup.attributes(), 0);
  Started started;
  started.error = posix_spawnp(&started.pid, argv[0], setup.actions(), setup.attributes(),
                               argv.data(), environ);
  return started;
}

// Waits for the child on a thread of its own, so that it never stays a zombie, whether or not
// anyone waits for the result. The result is the wait status, or nothing when the child was
// reaped elsewhere.
std::shared_future<std::optional<int>> Reap(pid_t pid) {
  std::promise<std::optional<int>> promise;
  std::shared_future<std::optional<int>> result = promise.get_future().share();
  std::thread([pid, promise = std::move(promise)]() mutable {
    int status = 0;
    pid_t reaped = 0;
    do {
      reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    promise.set_value(reaped == pid ? std::optional<int>(status) : std::nullopt);
  }).detach();
  return result;
}

// What the last failed Open on this thread tried, and how each program failed.
thread_local std::string last_failure;

void NoteFailure(const std::string& text) {
  last_failure += (last_failure.empty() ? "" : "; ") + text;
}

std::string CannotStart(const std::string& program, int error) {
  return program +
         " cannot be started: " + std::error_code(error, std::generic_category()).message();
}

std::string HowItEnded(const std::string& program, int status) {
  if (WIFEXITED(status))
    return program + " ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return program + " was ended by signal " + std::to_string(WTERMSIG(status));
  return program + " ended abnormally";
}

bool EndedWell(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> SystemUrlOpener::BrowserArguments(const std::string& command,
                                                           const std::string& address) {
  std::vector<std::string> arguments;
  bool placed = false;
  std::string word;
  bool in_word = false;
  const auto end_word = [&] {
    if (in_word) arguments.push_back(word);
    word.clear();
    in_word = false;
  };
  for (std::string::size_type i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t') {
      end_word();
      continue;
    }
    in_word = true;
    if (c == '%' && i + 1 < command.size() && command[i + 1] == 's') {
      word += address;
      placed = true;
      ++i;
    } else if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') {
      word += '%';
      ++i;
    } else {
      word += c;
    }
  }
  end_word();
  if (!arguments.empty() && !placed) arguments.push_back(address);
  return arguments;
}

std::string SystemUrlOpener::LastFailure() const {
  return last_failure;
}

UrlOpenResult SystemUrlOpener::Open(const std::string& address) {
  last_failure.clear();
  if (address.empty()) {
    NoteFailure("the address is empty");
    return UrlOpenResult::kFileNotFound;
  }
  Commands commands;
  if (commands_) {
    commands = *commands_;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing in the programs changes the environment.
  } else if (const char* browsers = std::getenv("BROWSER")) {
    commands.browsers = browsers;
  }

  for (const std::string& command : SplitAt(commands.browsers, ':')) {
    const std::vector<std::string> arguments = BrowserArguments(command, address);
    if (arguments.empty()) continue;
    const std::string program = "BROWSER command " + arguments.front();
    const Started started = Spawn(arguments);
    if (started.error != 0) {
      NoteFailure(CannotStart(program, started.error));
      continue;
    }
    // The browser runs on; its end is waited for only briefly, to catch one that fails at once.
    const std::shared_future<std::optional<int>> status = Reap(started.pid);
    if (status.wait_for(commands.browser_wait) != std::future_status::ready || !status.get() ||
        EndedWell(*status.get())) {
      return UrlOpenResult::kOpened;
    }
    NoteFailure(HowItEnded(program, *status.get()));
  }

  const Started started = Spawn({commands.fallback, address});
  if (started.error != 0) {
    NoteFailure(CannotStart(commands.fallback, started.error));
    return CodeOfSpawnError(started.error);
  }
  const std::shared_future<std::optional<int>> status = Reap(started.pid);
  if (status.wait_for(commands.fallback_wait) != std::future_status::ready) {
    return UrlOpenResult::kOpened;
  }
  // Reaped by someone else: it started, and its status is lost.
  if (!status.get()) return UrlOpenResult::kOpened;
  const UrlOpenResult code = CodeOfFallbackStatus(*status.get());
  if (code != UrlOpenResult::kOpened) NoteFailure(HowItEnded(commands.fallback, *status.get()));
  return code;
}

}  // namespace quillon
