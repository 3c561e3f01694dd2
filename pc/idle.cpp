// Idling: the poll sources, idle hooks and wake-up times, and the rule that
// a program polling with nothing changing blocks in poll().
#include "pc/idle.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/interrupts.h"
#include "pc/observer.h"

namespace pc {

namespace {

// A program that keeps busy while it checks for keys looks at its inputs
// (and pushes collected output out) at most this often, machine time.
constexpr uint64_t kBusyLookNanos = 1000000;

struct Source {
  int id;
  PollSource source;
};

struct Hook {
  int id;
  void (*hook)(void* context);
  void* context;
};

struct IdleState {
  std::vector<Source> sources;
  std::vector<Hook> hooks;
  int nextId = 1;  // never reused, so a stale id removes nothing
  uint64_t wakeAt = UINT64_MAX;
  uint64_t lastLook = 0;  // ClockNanos of the last Idle()
  // QuietUntil's time: a block may sleep through ticks up to it (0: none).
  uint64_t quietUntil = 0;
  // No look since QuietUntil: the changes noted so far are the loop's own
  // pass's, which it looks at before it waits.
  bool quietFresh = false;
  // LookWithin's bound on the next block (UINT64_MAX: none).
  uint64_t lookWithin = UINT64_MAX;
  // Idle()'s poll list, kept so that a wait allocates nothing.
  std::vector<pollfd> fds;
  std::vector<int> ids;
};

IdleState idle;

}  // namespace

Activity activity;

void RunIdleHooks() {
  // Hooks may add or remove hooks: run the ones there were (the usual one
  // or two without a copy on the heap).
  Hook few[4];
  const size_t count = idle.hooks.size();
  if (count > std::size(few)) {
    const std::vector<Hook> hooks = idle.hooks;
    for (const Hook& hook : hooks) hook.hook(hook.context);
    return;
  }
  std::copy(idle.hooks.begin(), idle.hooks.end(), few);
  for (size_t i = 0; i < count; ++i) few[i].hook(few[i].context);
}

namespace {

// At a look: a change since the loop's pass looked last, or its time come,
// ends the quiet time.
void KeepQuietAtLook(uint64_t now) {
  if ((activity.noted && !idle.quietFresh) || idle.quietUntil <= now) idle.quietUntil = 0;
  idle.quietFresh = false;
}

// The idle work at a look: the hooks (a line writes its collected output),
// then the display.
void RunIdleWork() {
  SafePoint();
  RunIdleHooks();
  DisplayFlush();
}

// The look's verdict: the machine time the wait may last to. After a
// change only look (now); with nothing changed block, to the next tick or
// through ticks to a quiet time that still holds, and never past a
// device's wake-up time.
uint64_t WaitUntilAtLook(uint64_t now) {
  idle.lastLook = now;
  if (idle.wakeAt <= now) idle.wakeAt = UINT64_MAX;
  KeepQuietAtLook(now);
  const bool block = !activity.noted;
  activity.noted = false;
  if (!block) return now;
  // Ticks still owed (after a sleep through them) are run first.
  const uint64_t tick = NextTickNanos();
  const uint64_t limit = tick > now && idle.quietUntil ? idle.quietUntil : tick;
  const uint64_t until = limit < idle.wakeAt ? limit : idle.wakeAt;
  Tell(observer.idleBlocks);
  return until;
}

// The poll list: every source that has a descriptor and asks for events,
// with its id beside it.
void GatherPollList(std::vector<pollfd>& fds, std::vector<int>& ids) {
  fds.clear();
  ids.clear();
  for (const Source& s : idle.sources) {
    if (s.source.fd < 0 || s.source.events == 0) continue;
    fds.push_back({s.source.fd, s.source.events, 0});
    ids.push_back(s.id);
  }
}

// The wait itself. On a manual clock this does not block: with nothing
// ready the clock runs on to `until`. A signal that came since the look
// (the board's hang-up) ends the wait at once.
int WaitForInput(std::vector<pollfd>& fds, uint64_t until) {
  Tell(observer.waitEntered);
  const uint64_t lookWithin = idle.lookWithin;
  idle.lookWithin = UINT64_MAX;  // asked for again by whoever still needs it
  const int ready = ClockPoll(fds.data(), fds.size(), until, lookWithin, /*realPace=*/true);
  // A signal ended the wait: the program gets a pass to see what it
  // changed.
  if (ready < 0 && errno == EINTR) activity.noted = true;
  return ready;
}

// The source with this id, if it is still there.
const Source* FindSource(int id) {
  for (const Source& s : idle.sources)
    if (s.id == id) return &s;
  return nullptr;
}

// Tells each source what poll() reported for it.
void RunReadySources(const std::vector<pollfd>& fds, const std::vector<int>& ids) {
  for (size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    // A callback may have removed this source or another.
    const Source* s = FindSource(ids[i]);
    if (s && s->source.ready) {
      const PollSource source = s->source;
      source.ready(source.context, fds[i].revents);
    }
    activity.noted = true;  // the program gets a pass to look at what came
  }
}

// After the wait: a wake-up time that has come is spent, and a quiet time
// that has come gives the loop its pass now, wherever in the loop the wait
// was.
void EndTimesCome() {
  if (ClockNanos() >= idle.wakeAt) idle.wakeAt = UINT64_MAX;
  if (idle.quietUntil && ClockNanos() >= idle.quietUntil) {
    idle.quietUntil = 0;
    activity.noted = true;
  }
}

// One look, and a block when nothing changed: to the next tick, or through
// ticks to a quiet time that still holds.
void IdleStep() {
  RunIdleWork();
  const uint64_t until = WaitUntilAtLook(ClockNanos());
  // Taken out while in use: a ready callback that idles again gets lists of
  // its own.
  std::vector<pollfd> fds = std::move(idle.fds);
  std::vector<int> ids = std::move(idle.ids);
  GatherPollList(fds, ids);
  if (WaitForInput(fds, until) > 0) RunReadySources(fds, ids);
  EndTimesCome();
  idle.fds = std::move(fds);
  idle.ids = std::move(ids);
  SafePoint();
}

}  // namespace

void Idle() {
  idle.quietUntil = 0;
  IdleStep();
}

void QuietUntil(uint64_t clockNanos) {
  idle.quietUntil = clockNanos;
  idle.quietFresh = clockNanos != 0;
}

void IdleQuiet() {
  IdleStep();
}

void IdleUntil(uint64_t clockNanos) {
  QuietUntil(clockNanos);
  IdleStep();
  QuietUntil(0);
}

bool TimeToLook() {
  return !activity.noted || ClockIsManual() || ClockNanos() - idle.lastLook >= kBusyLookNanos;
}

void NotePollWithNothing() {
  if (TimeToLook()) {
    IdleStep();  // a quiet time the loop gave still holds
    return;
  }
  // Busy, and looked a moment ago: what that look saw still stands. The
  // change is taken as seen, so a next poll with nothing new waits (for a
  // tick, unless the change was the pass's own before its first look).
  SafePoint();
  if (!idle.quietFresh) idle.quietUntil = 0;
  idle.quietFresh = false;
  activity.noted = false;
}

int AddPollSource(const PollSource& source) {
  const int id = idle.nextId++;
  idle.sources.push_back({id, source});
  activity.noted = true;
  return id;
}

void SetPollEvents(int id, short events) {
  for (Source& s : idle.sources)
    if (s.id == id) s.source.events = events;
}

void RemovePollSource(int id) {
  for (size_t i = 0; i < idle.sources.size(); ++i) {
    if (idle.sources[i].id == id) {
      idle.sources.erase(idle.sources.begin() + long(i));
      return;
    }
  }
}

int AddIdleHook(void (*hook)(void* context), void* context) {
  const int id = idle.nextId++;
  idle.hooks.push_back({id, hook, context});
  return id;
}

void RemoveIdleHook(int id) {
  for (size_t i = 0; i < idle.hooks.size(); ++i) {
    if (idle.hooks[i].id == id) {
      idle.hooks.erase(idle.hooks.begin() + long(i));
      return;
    }
  }
}

void WakeAt(uint64_t clockNanos) {
  if (clockNanos < idle.wakeAt) idle.wakeAt = clockNanos;
}

void LookWithin(uint64_t nanos) {
  if (nanos < idle.lookWithin) idle.lookWithin = nanos;
}

void IdleReset() {
  const int nextId = idle.nextId;
  idle = IdleState{};
  idle.nextId = nextId;
  activity = Activity{};
}

}  // namespace pc
