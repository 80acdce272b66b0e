// The sound devices' engine: their clock and its pacing thread, the callback threads, the
// multimedia timers, injected faults and the mix for the host's output.
#include "sound_engine.h"
#include "host_memory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <thread>

#include "plat/kernel.h"
#include "test_control.h"

namespace plat::detail {

namespace {

// A thread that runs the jobs given to it, in order, and lets the giver wait until all are
// done.
class CallbackThread {
public:
    CallbackThread() {
        m_thread = std::thread([this] { Run(); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_id != 0; });
        m_thread.detach();
    }
    void Post(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_pending;
        }
        m_changed.notify_all();
    }
    void WaitIdle() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pending == 0; });
    }
    DWORD Id() const { return m_id; }

private:
    // The thread is the platform's; the jobs call a program back in the program's scope.
    void Run() {
        HostHeapScope hostHeap;
        {
            std::lock_guard lock(m_mutex);
            m_id = GetCurrentThreadId();
        }
        m_changed.notify_all();
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
            {
                std::lock_guard lock(m_mutex);
                --m_pending;
            }
            m_changed.notify_all();
        }
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_pending = 0;
    DWORD m_id = 0;
};

// The threads live as long as the process: a device may call back while static objects go.
CallbackThread& TimerThread() {
    static auto* thread = new CallbackThread;
    return *thread;
}
CallbackThread& WaveThread() {
    static auto* thread = new CallbackThread;
    return *thread;
}

struct Pacing {
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    std::uint64_t generation = 0; // raised at every wake-up call
};
Pacing& PacingState() {
    static auto* p = new Pacing;
    return *p;
}

constexpr int kPacingMilliseconds = 5;

bool SomethingToPace() {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    // A journey test's program moves its devices with its own steps (test_control.h).
    return !e.manual && !TestControlSettles() && (!e.sources.empty() || !e.timers.empty());
}

} // namespace

// One advance at a time: the pacing thread's and a test's.
std::mutex& SoundAdvanceMutex() {
    static auto* m = new std::mutex;
    return *m;
}

SoundEngine& Engine() {
    static auto* engine = new SoundEngine;
    return *engine;
}

DWORD SoundNow() {
    auto& e = Engine();
    if (!e.clockSet) {
        e.now = GetTickCount();
        e.clockSet = true;
    }
    return e.now;
}

std::optional<std::int32_t> TakeSoundFault(const char* call) {
    auto& e = Engine();
    auto it = e.faults.find(call);
    if (it == e.faults.end()) return std::nullopt;
    std::optional<std::int32_t> error;
    auto& list = it->second;
    for (auto f = list.begin(); f != list.end();) {
        if (--f->countdown == 0) {
            if (!error) error = f->error;
            f = list.erase(f);
        } else {
            ++f;
        }
    }
    return error;
}

void AddSoundSource(PacedSource* source) {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    SoundNow();
    if (std::find(e.sources.begin(), e.sources.end(), source) == e.sources.end()) {
        e.sources.push_back(source);
    }
    StartSoundPacing();
}

void RemoveSoundSource(PacedSource* source) {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    e.sources.erase(std::remove(e.sources.begin(), e.sources.end(), source), e.sources.end());
}

DWORD FramesIn(DWORD ms, DWORD rate, DWORD& phase) {
    const std::uint64_t total = std::uint64_t{phase} + std::uint64_t{ms} * rate;
    phase = static_cast<DWORD>(total % 1000);
    return static_cast<DWORD>(total / 1000);
}

DWORD MsFor(DWORD frames, DWORD rate, DWORD phase) {
    if (rate == 0) return kNoSoundEvent;
    const std::uint64_t needed = std::uint64_t{frames} * 1000;
    if (needed <= phase) return 0;
    const std::uint64_t ms = (needed - phase + rate - 1) / rate;
    return ms >= kNoSoundEvent ? kNoSoundEvent - 1 : static_cast<DWORD>(ms);
}

std::pair<std::int32_t, std::int32_t> ReadFrame(const std::uint8_t* p, const WAVEFORMATEX& f) {
    auto value = [&](int i) -> std::int32_t {
        if (f.wBitsPerSample == 16) {
            return static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        }
        return (static_cast<std::int32_t>(p[i]) - 128) * 256;
    };
    const std::int32_t left = value(0);
    return {left, f.nChannels == 2 ? value(1) : left};
}

void AdvanceSoundTo(DWORD target, bool pacing) {
    HostHeapScope hostHeap;
    std::lock_guard serial(SoundAdvanceMutex());
    auto& e = Engine();
    for (;;) {
        std::vector<std::function<void()>> timerJobs;
        std::vector<std::function<void()>> waveJobs;
        bool reached;
        {
            std::lock_guard lock(e.mutex);
            // A test took the devices over while the pacing thread waited for its turn.
            if (pacing && (e.manual || TestControlSettles())) return;
            const DWORD now = SoundNow();
            DWORD left = target - now;
            // A clock set back: the devices wait until it has caught up.
            if (left >= 0x80000000u) left = 0;
            DWORD step = left;
            for (PacedSource* s : e.sources)
                step = std::min(step, s->MsToNextEvent());
            for (auto& [id, t] : e.timers) {
                const DWORD untilDue = t.due - now;
                step = std::min(step, untilDue >= 0x80000000u ? 0 : untilDue);
            }
            std::unique_ptr<SoundMix> mix;
            if (e.output) {
                step = std::min(step, kSoundOutputKeptMilliseconds);
                mix = std::make_unique<SoundMix>(FramesIn(step, kSoundOutputRate, e.outputPhase));
                e.largestMix = std::max(e.largestMix, mix->Frames());
            }
            // Sources may leave the list as they stop: walk a copy.
            const std::vector<PacedSource*> sources = e.sources;
            for (PacedSource* s : sources)
                s->Advance(step, mix.get());
            e.now = now + step;
            if (mix) {
                for (std::int32_t v : mix->sums)
                    e.mixed.push_back(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
                // A host that stopped taking keeps a quarter of a second: whole frames of two
                // values, so that what it takes next still starts with a left one.
                const std::size_t keep =
                    std::size_t{kSoundOutputRate} * kSoundOutputKeptMilliseconds / 1000 * 2;
                if (e.mixed.size() > keep) e.mixed.erase(e.mixed.begin(), e.mixed.end() - keep);
            }
            for (auto it = e.timers.begin(); it != e.timers.end();) {
                SoundTimer& t = it->second;
                if (t.due - e.now < 0x80000000u && t.due != e.now) {
                    ++it;
                    continue;
                }
                const UINT id = it->first;
                const LPTIMECALLBACK callback = t.callback;
                const DWORD_PTR user = t.user;
                const bool periodic = t.periodic;
                timerJobs.push_back([id, callback, user, periodic] {
                    // A periodic timer killed since it fell due does not fire.
                    if (periodic) {
                        auto& engine = Engine();
                        std::lock_guard lock(engine.mutex);
                        if (engine.timers.find(id) == engine.timers.end()) return;
                    }
                    ProgramHeapScope program;
                    callback(id, 0, user, 0, 0);
                });
                if (t.periodic) {
                    t.due += t.delay;
                    ++it;
                } else {
                    it = e.timers.erase(it);
                }
            }
            waveJobs.swap(e.waveCompletions);
            reached = e.now == target || left == 0;
        }
        for (auto& job : timerJobs)
            TimerThread().Post(std::move(job));
        for (auto& job : waveJobs)
            WaveThread().Post(std::move(job));
        TimerThread().WaitIdle();
        WaveThread().WaitIdle();
        if (reached && timerJobs.empty() && waveJobs.empty()) {
            // Events that the callbacks made due at once still run now.
            std::lock_guard lock(e.mutex);
            bool due = !e.waveCompletions.empty();
            for (PacedSource* s : e.sources)
                due = due || s->MsToNextEvent() == 0;
            if (!due) return;
        }
    }
}

DWORD TimerThreadId() {
    return TimerThread().Id();
}
DWORD WaveThreadId() {
    return WaveThread().Id();
}

void StartSoundPacing() {
    // Lock order: the engine's lock (which callers may hold), then the pacing state's; the
    // pacing thread never holds the second while it takes the first.
    auto& p = PacingState();
    {
        std::lock_guard lock(p.mutex);
        ++p.generation;
        if (p.started) {
            p.wake.notify_all();
            return;
        }
        p.started = true;
    }
    // The callback threads exist before anything can fall due.
    TimerThread();
    WaveThread();
    std::thread([] {
        HostHeapScope hostHeap;
        auto& pacing = PacingState();
        std::uint64_t seen = 0;
        for (;;) {
            const bool busy = SomethingToPace();
            {
                std::unique_lock lock(pacing.mutex);
                if (busy) {
                    pacing.wake.wait_for(lock, std::chrono::milliseconds(kPacingMilliseconds));
                } else {
                    pacing.wake.wait(lock, [&] { return pacing.generation != seen; });
                }
                seen = pacing.generation;
            }
            if (SomethingToPace()) AdvanceSoundTo(GetTickCount(), true);
        }
    }).detach();
}

bool SoundDevicesInUse() {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    return !e.sources.empty() || !e.timers.empty();
}

void SetSoundOutput(bool on) {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    e.output = on;
    e.mixed.clear();
    e.largestMix = 0;
}

std::size_t LargestSoundMix() {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    return e.largestMix;
}

void PullMixedSound(std::int16_t* frames, std::size_t count) {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    for (std::size_t i = 0; i < count * 2; ++i) {
        if (e.mixed.empty()) {
            frames[i] = 0;
        } else {
            frames[i] = e.mixed.front();
            e.mixed.pop_front();
        }
    }
}

void ForgetTimers() {
    auto& e = Engine();
    std::lock_guard lock(e.mutex);
    e.timers.clear();
}

} // namespace plat::detail

namespace plat {

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size) {
    detail::HostHeapScope hostHeap;
    if (caps == nullptr || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                  UINT flags) {
    detail::HostHeapScope hostHeap;
    auto& e = detail::Engine();
    std::lock_guard lock(e.mutex);
    if (detail::TakeSoundFault("timeSetEvent")) return 0;
    if (callback == nullptr || delay < 1 || delay > 1000000) return 0;
    const UINT id = e.nextTimerId++;
    e.timers[id] = {delay,
                    resolution,
                    callback,
                    user,
                    (flags & TIME_PERIODIC) != 0,
                    detail::SoundNow() + delay};
    detail::StartSoundPacing();
    return id;
}

MMRESULT timeKillEvent(UINT id) {
    detail::HostHeapScope hostHeap;
    auto& e = detail::Engine();
    std::lock_guard lock(e.mutex);
    return e.timers.erase(id) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

} // namespace plat
