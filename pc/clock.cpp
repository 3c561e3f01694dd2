// The machine clock: machine time, the time of day and date on it, and the
// BIOS timer tick's schedule.
//
// Machine time is the host's monotonic time times the rate (real clock) or
// a count that only steps move (manual and stepped clock); switching
// between them keeps it running on from where it stood. The time of day is
// a base (a time of day on a date, at a machine instant) plus the machine
// seconds elapsed since. Timer ticks are numbered from the base so that the BIOS tick count
// is always floor(seconds since midnight x 18.2065), wrapping at 1800B0h at
// midnight as the BIOS count does.
#include "pc/clock.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "pc/bios_services.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/observer.h"

namespace pc {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kNanosPerSecond = 1e9;

struct Clock {
  bool manual = false;
  // Machine time is `epochNanos` at the host instant `hostAnchor` and runs
  // `rate` times as fast as the host's (real clock), or stands at
  // `manualNanos` (manual clock). It starts at one second, so that it is
  // never 0.
  uint64_t epochNanos = 1'000'000'000;
  uint64_t hostAnchor = 0;
  double rate = 1.0;
  uint64_t manualNanos = 0;
  // Manual clock: an idle machine runs on no further than this (a stepped
  // clock's steps so far); UINT64_MAX: as far as its next deadline.
  uint64_t runOnLimit = UINT64_MAX;
  // The time of day `baseSeconds` on day `baseDays` (days since
  // 1970-01-01) was at machine instant `baseNanos`.
  double baseSeconds = 0;
  long baseDays = 0;
  uint64_t baseNanos = 0;
  uint64_t ticksTaken = 0;
  // Real clock: the host instant before which no tick can be due (0:
  // unknown). Every safe point asks for a due tick; this keeps the answer
  // to a cheap clock read between ticks.
  uint64_t noTickBefore = 0;
  // What the settings asked for, for SetRealClock.
  bool fixedStart = false;
  double startSeconds = 0;
  double startRate = 1.0;
  bool fixedDate = false;
  long startDays = 0;
  // PC_CLOCK's @fd:N: the descriptor steps are read from (-1: none),
  // whether they still come (no end of file yet), a line not yet ended, and
  // ClockPoll's list with the descriptor added.
  int stepFd = -1;
  bool stepsComing = false;
  std::string stepLine;
  std::vector<pollfd> withSteps;
  // Real clock: the last wait was a long one, whose free memory has been
  // handed back already.
  bool restingSinceTrim = false;
};

// A wait this long (real time) is a rest: a door idle at a prompt, not
// one waiting for the next key of a caller who is typing.
constexpr uint64_t kRestNanos = 5'000'000'000;

Clock clock;
HostTime hostTime;

constexpr uint64_t kCoarseLagNanos = 20'000'000;
// NextTickNanos aims just past the tick; look a little before it.
constexpr uint64_t kNextTickMarginNanos = 2'000;

// The host's clocks: read here and nowhere else (HostNanos below).
uint64_t CoarseHostNanos() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// The host instant at which the real clock reaches machine instant `at`.
uint64_t HostInstantOf(uint64_t at) {
  if (at <= clock.epochNanos) return clock.hostAnchor;
  return clock.hostAnchor + uint64_t(double(at - clock.epochNanos) / clock.rate);
}

// Days from 1970-01-01 of a civil date and back (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + long(doe) - 719468;
}

Date CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = long(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  return {int(y + (m <= 2)), m, d};
}

// Clock seconds since the base's midnight (may run past one day).
double TotalSeconds() {
  return clock.baseSeconds + double(ClockNanos() - clock.baseNanos) / kNanosPerSecond;
}

uint64_t TickOfDay(double secondsOfDay) {
  const double tick = std::floor(secondsOfDay * kTicksPerSecond);
  return tick >= double(kTicksPerDay - 1) ? kTicksPerDay - 1 : uint64_t(tick);
}

// The number of the tick that has last fallen due at `total`.
uint64_t TickIndex(double total) {
  const double days = std::floor(total / kSecondsPerDay);
  return uint64_t(days) * kTicksPerDay + TickOfDay(total - days * kSecondsPerDay);
}

void Rebase(double secondsOfDay, long days, double rate, bool manual) {
  const uint64_t now = ClockNanos();
  clock.manual = manual;
  clock.manualNanos = now;
  clock.epochNanos = now;
  clock.hostAnchor = HostNanos();
  clock.rate = rate;
  clock.baseSeconds = secondsOfDay;
  clock.baseDays = days;
  clock.baseNanos = now;
  clock.ticksTaken = 0;
  clock.noTickBefore = 0;
  const uint32_t count = uint32_t(TickOfDay(secondsOfDay));
  PokeWord(kBiosDataSegment, kBdaTickCount, count & 0xFFFF);
  PokeWord(kBiosDataSegment, kBdaTickCount + 2, static_cast<uint16_t>(count >> 16));
}

// "HH:MM:SS", "HH:MM:SS@R" (a rate) or "HH:MM:SS@fd:N" (steps from
// descriptor N, `stepFd`; else -1).
bool ParseTime(const std::string& text, double& seconds, double& rate, int& stepFd) {
  int h, m, s, used = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) != 3 || used != 8) return false;
  if (h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0) return false;
  rate = 1.0;
  stepFd = -1;
  if (text.size() > 8) {
    if (text[8] != '@') return false;
    const char* start = text.c_str() + 9;
    char* end = nullptr;
    if (text.compare(9, 3, "fd:") == 0) {
      start += 3;
      if (*start < '0' || *start > '9') return false;
      const long fd = std::strtol(start, &end, 10);
      if (*end != '\0' || fd > 65535) return false;
      stepFd = int(fd);
    } else {
      rate = std::strtod(start, &end);
      if (end == start || *end != '\0' || !(rate > 0) || !std::isfinite(rate)) return false;
    }
  }
  seconds = h * 3600 + m * 60 + s;
  return true;
}

// Lets an idle stepped clock run on `seconds` further (from where it
// stands, if the steps so far are used up).
void AllowRunOn(double seconds) {
  if (clock.runOnLimit == UINT64_MAX) return;
  constexpr double kLongestStep = 1e9;  // seconds: some thirty years
  const uint64_t step = uint64_t(std::llround(std::min(seconds, kLongestStep) * kNanosPerSecond));
  const uint64_t from = clock.runOnLimit > clock.manualNanos ? clock.runOnLimit : clock.manualNanos;
  clock.runOnLimit = step < UINT64_MAX - 1 - from ? from + step : UINT64_MAX - 1;
}

// The step descriptor is readable: whole lines are steps, each a number of
// seconds (others are left out); end of file lets the clock run on freely.
void ReadSteps() {
  char bytes[512];
  ssize_t n;
  do n = read(clock.stepFd, bytes, sizeof bytes);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    // The stepper is gone: no program waits for ever on a clock no one moves.
    clock.stepsComing = false;
    clock.runOnLimit = UINT64_MAX;
    return;
  }
  clock.stepLine.append(bytes, size_t(n));
  size_t start = 0, end;
  while ((end = clock.stepLine.find('\n', start)) != std::string::npos) {
    const std::string line = clock.stepLine.substr(start, end - start);
    start = end + 1;
    char* stop = nullptr;
    const double seconds = std::strtod(line.c_str(), &stop);
    if (stop != line.c_str() && seconds >= 0 && std::isfinite(seconds)) AllowRunOn(seconds);
  }
  clock.stepLine.erase(0, start);
  if (clock.stepLine.size() > sizeof bytes) clock.stepLine.clear();  // no line, only noise
}

bool ParseDate(const std::string& text, long& days) {
  int y, m, d, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) != 3 ||
      used != int(text.size()) || used != 10)
    return false;
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1) return false;
  const Date back = CivilFromDays(DaysFromCivil(y, m, d));
  if (back.day != d || back.month != m) return false;  // 2026-02-30
  days = DaysFromCivil(y, m, d);
  return true;
}

}  // namespace

uint64_t HostNanos() {
  if (hostTime.now) return hostTime.now();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void HostPause(uint64_t nanos) {
  if (hostTime.pause) {
    hostTime.pause(nanos);
    return;
  }
  timespec pause{time_t(nanos / 1000000000), long(nanos % 1000000000)};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void AttachHostTime(const HostTime* time) {
  hostTime = time ? *time : HostTime{};
}

uint64_t ClockNanos() {
  if (clock.manual) return clock.manualNanos;
  if (clock.hostAnchor == 0) return clock.epochNanos;  // before the first boot
  return clock.epochNanos + uint64_t(double(HostNanos() - clock.hostAnchor) * clock.rate);
}

bool ClockIsManual() {
  return clock.manual;
}

double ClockSeconds() {
  SafePoint();
  return std::fmod(TotalSeconds(), kSecondsPerDay);
}

Date ClockDate() {
  SafePoint();
  return CivilFromDays(clock.baseDays + long(std::floor(TotalSeconds() / kSecondsPerDay)));
}

std::string ClockTimeText() {
  char text[32];
  const long seconds = long(ClockSeconds()) % 86400;
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

std::string ClockDateText() {
  char text[32];
  const Date date = ClockDate();
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

void SetManualClock(double secondsSinceMidnight, Date date) {
  double seconds = std::fmod(secondsSinceMidnight, kSecondsPerDay);
  if (!(seconds >= 0)) seconds = 0;
  Rebase(seconds, DaysFromCivil(date.year, date.month, date.day), 1.0, true);
  // A stepped clock stays stepped: it still runs on only as its steps say.
  if (!clock.stepsComing) clock.runOnLimit = UINT64_MAX;
}

void AdvanceClock(double seconds) {
  clock.noTickBefore = 0;
  // Rounded to the nearest nanosecond: steps of a tick's length (not a
  // whole number of them) still reach the tick.
  if (seconds > 0) {
    const uint64_t step = uint64_t(std::llround(seconds * kNanosPerSecond));
    if (clock.manual)
      clock.manualNanos += step;
    else
      clock.epochNanos += step;
  }
  SafePoint();
}

namespace {

// A poll() time-out of `nanos` (UINT64_MAX: none, nullptr).
const timespec* Timeout(uint64_t nanos, timespec& storage) {
  if (nanos == UINT64_MAX) return nullptr;
  storage = {time_t(nanos / 1000000000), long(nanos % 1000000000)};
  return &storage;
}

// `from` + `step`, UINT64_MAX when it goes past it.
uint64_t Later(uint64_t from, uint64_t step) {
  return step < UINT64_MAX - from ? from + step : UINT64_MAX;
}

// ClockPoll on the manual clock: a look, and with nothing ready the clock
// runs on to `until` (no further than a stepped clock's steps allow): at
// once, or, where `realPace` and a look is asked for, once that much real
// time has passed. With no time to run on to (no deadline and no look
// asked for, or a stepped clock with no step left) it waits for real until
// something is ready or the look asked for is due, the clock standing
// still. A stepped clock's every wait watches the step descriptor too,
// whatever else it waits for, and a step that ends a wait lets the clock
// run on at once.
int ManualPoll(pollfd* fds, size_t count, uint64_t until, uint64_t lookWithinNanos, bool realPace) {
  const uint64_t now = clock.manualNanos;
  const bool stepped = clock.stepsComing;
  pollfd* all = fds;
  size_t allCount = count;
  if (stepped) {
    clock.withSteps.assign(fds, fds + count);
    clock.withSteps.push_back({clock.stepFd, POLLIN, 0});
    all = clock.withSteps.data();
    allCount = clock.withSteps.size();
  }
  // The time the wait is for: its deadline, or the look asked for.
  const uint64_t target = std::min(until, Later(now, lookWithinNanos));
  // Nothing to run on to: the clock stands while the machine waits for
  // real, until something is ready or the look asked for is due.
  const bool waits = until > now && (target == UINT64_MAX || clock.runOnLimit <= now);
  // A look at the idle machine's pace is for what happens in real time
  // (another program's lock, a device's modem lines, the grace after the
  // board's hang-up): the clock runs on to it no faster than real time
  // does, or a door waiting for another door's lock would see its own
  // minutes fly.
  const uint64_t runOnTo = std::min(target, clock.runOnLimit);
  const bool paced = realPace && lookWithinNanos != UINT64_MAX && runOnTo > now;
  const uint64_t realWait = waits ? lookWithinNanos : paced ? runOnTo - now : 0;
  timespec storage;
  int ready = PollLettingHangUpIn(all, allCount, Timeout(realWait, storage));
  bool stepCame = false;
  if (stepped) {
    stepCame = ready > 0 && all[count].revents != 0;
    if (stepCame) {
      ReadSteps();
      --ready;
    }
    for (size_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
  }
  if (ready == 0 && realWait > 0 && !stepCame) Tell(observer.waitRanToItsEnd);
  // A step that came lets it run on now.
  const uint64_t runOn = std::min(target, clock.runOnLimit);
  if (ready == 0 && target != UINT64_MAX && runOn > now) {
    clock.manualNanos = runOn;
    clock.noTickBefore = 0;
  }
  return ready;
}

}  // namespace

int ClockPoll(pollfd* fds, size_t count, uint64_t until, uint64_t lookWithinNanos, bool realPace) {
  if (clock.manual) return ManualPoll(fds, count, until, lookWithinNanos, realPace);
  const uint64_t now = ClockNanos();
  uint64_t wait = UINT64_MAX;
  if (until != UINT64_MAX) {
    const double real = until > now ? double(until - now) / clock.rate : 0;
    wait = real >= 1e18 ? uint64_t(1e18) : uint64_t(real);  // some thirty years
  }
  wait = std::min(wait, lookWithinNanos);
  // Free heap pages go back to the system as a rest begins, once: a
  // thousand doors idle at their prompts then hold only what they use.
  const bool rest = wait >= kRestNanos;
  if (rest && !clock.restingSinceTrim) malloc_trim(0);
  clock.restingSinceTrim = rest;
  timespec storage;
  const int ready = PollLettingHangUpIn(fds, count, Timeout(wait, storage));
  if (ready == 0 && wait > 0) Tell(observer.waitRanToItsEnd);
  return ready;
}

void SetRealClock() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  const long today = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const double timeOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec +
                           static_cast<double>(now.tv_nsec) * 1e-9;
  const bool stepped = clock.stepFd >= 0;
  Rebase(clock.fixedStart ? clock.startSeconds : timeOfDay,
         clock.fixedDate ? clock.startDays : today, clock.fixedStart ? clock.startRate : 1.0,
         stepped);
  // A stepped clock keeps its steps so far (none left: it waits for more).
  if (!stepped || !clock.stepsComing) clock.runOnLimit = UINT64_MAX;
}

void ClockBoot(const std::string& timeSetting, const std::string& dateSetting) {
  clock.fixedStart = false;
  clock.fixedDate = false;
  clock.stepsComing = false;
  clock.stepFd = -1;
  clock.stepLine.clear();
  if (!timeSetting.empty()) {
    clock.fixedStart = ParseTime(timeSetting, clock.startSeconds, clock.startRate, clock.stepFd);
    if (!clock.fixedStart)
      std::fprintf(stderr,
                   "PC_CLOCK=%s: not HH:MM:SS, HH:MM:SS@R or HH:MM:SS@fd:N; the real clock runs\n",
                   timeSetting.c_str());
  }
  if (clock.stepFd >= 0) {
    const int flags = fcntl(clock.stepFd, F_GETFD);
    if (flags < 0) {
      std::fprintf(stderr, "PC_CLOCK=%s: descriptor %d is not open; the real clock runs\n",
                   timeSetting.c_str(), clock.stepFd);
      clock.stepFd = -1;
      clock.fixedStart = false;
    } else {
      fcntl(clock.stepFd, F_SETFD, flags | FD_CLOEXEC);  // not the sysop's shell's
      clock.stepsComing = true;
      clock.runOnLimit = 0;  // no step yet
    }
  }
  if (!dateSetting.empty()) {
    clock.fixedDate = ParseDate(dateSetting, clock.startDays);
    if (!clock.fixedDate)
      std::fprintf(stderr, "PC_DATE=%s: not YYYY-MM-DD; the real date is used\n",
                   dateSetting.c_str());
  }
  SetRealClock();
}

bool ClockTakeDueTick() {
  if (clock.noTickBefore != 0) {
    // The coarse clock lags the fine one by at most a jiffy or two.
    if (CoarseHostNanos() + kCoarseLagNanos < clock.noTickBefore) return false;
    if (HostNanos() < clock.noTickBefore) return false;
    clock.noTickBefore = 0;
  }
  const uint64_t due = TickIndex(TotalSeconds()) - TickIndex(clock.baseSeconds);
  if (clock.ticksTaken >= due) {
    if (!clock.manual) clock.noTickBefore = HostInstantOf(NextTickNanos()) - kNextTickMarginNanos;
    return false;
  }
  ++clock.ticksTaken;
  return true;
}

uint64_t NextTickNanos() {
  const uint64_t now = ClockNanos();
  const double total = clock.baseSeconds + double(now - clock.baseNanos) / kNanosPerSecond;
  if (TickIndex(total) - TickIndex(clock.baseSeconds) > clock.ticksTaken) return now;
  const double days = std::floor(total / kSecondsPerDay);
  const double ofDay = total - days * kSecondsPerDay;
  double next = (std::floor(ofDay * kTicksPerSecond) + 1) / kTicksPerSecond;
  if (TickOfDay(ofDay) == kTicksPerDay - 1) next = kSecondsPerDay;
  // Just past the tick, so that the time of day there counts it.
  return now + uint64_t(std::ceil((next - ofDay) * kNanosPerSecond)) + 1000;
}

}  // namespace pc
