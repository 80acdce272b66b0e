// The DirectSound driver: loading DSOUND.DLL, the primary buffer, the effect voices over static
// buffers and their duplicates, the volume conversion and the error names. The stream is in
// directsound_stream.cpp.
#include "sound/directsound_driver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/sample_resource.h"
#include "core/window.h"
#include "plat/version.h"
#include "plat/windows_folders.h"
#include "sound/directsound_shared.h"

using namespace plat;

// Plays sound effects through DirectSound and sets the driver up and tears it down. The
// constructor loads the DLL, makes the DirectSound object and starts the primary buffer; only when
// all of that worked is the driver marked ready. LoadEffect turns a sample into a set of buffer
// copies whose handle sits in the sample's table slot, and PlayEffect pairs an idle voice with a
// copy that is not playing. Stopping a voice only stops its buffer: Service later notices this,
// returns the voice to the idle count and lets queued requests start. The methods that touch
// voices take the driver's lock, often nested.
IDirectSound* g_pDirectSound = nullptr;
IDirectSoundBuffer* g_pPrimaryBuffer = nullptr;
std::atomic<std::int32_t> g_StreamTimerGuard{0};

namespace {

// The formats the primary buffer is offered, best first.
struct PrimaryFormat {
    std::int32_t is16Bit;
    std::int32_t stereo;
    std::uint32_t rate;
};
// Sample width ranks above channels and rate, so 16-bit mono at 11025 Hz is tried before 8-bit
// stereo at 44100 Hz. CreatePrimaryBuffer takes the first row the device accepts.
constexpr PrimaryFormat kPrimaryFormats[] = {
    {1, 1, 44100}, {1, 0, 44100}, {1, 1, 22050}, {1, 0, 22050}, {1, 1, 11025}, {1, 0, 11025},
    {0, 1, 44100}, {0, 0, 44100}, {0, 1, 22050}, {0, 0, 22050}, {0, 1, 11025}, {0, 0, 11025},
};

// A stolen voice's copy is asked this often whether it has stopped before the start gives up.
constexpr int kStopWaits = 16;

struct ErrorName {
    HRESULT code;
    const char* name;
    // DirectSound's own codes are recognised by their low 12 bits alone. The general COM errors
    // could share those bits with unrelated codes, so they must match in full.
    bool whole; // a general error, compared whole
};
constexpr ErrorName kErrorNames[] = {
    {DSERR_ALLOCATED, "DSERR_ALLOCATED", false},
    {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL", false},
    {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM", true},
    {DSERR_INVALIDCALL, "DSERR_INVALIDCALL", false},
    {DSERR_GENERIC, "DSERR_GENERIC", true},
    {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED", false},
    {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY", true},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT", false},
    {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED", true},
    {DSERR_NODRIVER, "DSERR_NODRIVER", false},
    {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED", false},
    {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION", true},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST", false},
    {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO", false},
};

// One effect-buffer set per loaded sample, kept (by handle) in the sample's table slot: the
// static buffer holding the sample and its duplicates, which share the data.
struct CEffectBufferSet {
    // Allocating through the memory broker gives the block a handle, which LoadEffect needs
    // because the sample's slot and the voices keep the handle and not a pointer.
    static void* operator new(std::size_t size) { return MemNew(size); }
    static void operator delete(void* pointer) { MemDelete(pointer); }

    std::int32_t loop = 0; // of the last start
    std::int32_t created = 0;
    // Entry 0 is the buffer that was filled, the others its duplicates. An entry is null where
    // duplication failed, so every user has to check.
    IDirectSoundBuffer* buffers[CDirectSoundDriver::kCopies] = {};
    std::uint32_t options = 0;
    ResourceId sample = 0;
    // Service goes from a voice to its set and through this handle to the sample, whose play count
    // and stop flag it needs.
    CMEM* resource = nullptr;
};

// A null handle gives null, so an empty slot word or the set of a voice that never played can be
// passed in unchecked.
CEffectBufferSet* SetAt(CMEM* handle) {
    // Sets are made by operator new, whose blocks never move.
    return handle ? static_cast<CEffectBufferSet*>(handle->Address()) : nullptr;
}

void Say(COutputStream* stream, const char* text) {
    if (stream) *stream << text;
}

} // namespace

void ReportDirectSoundError(const char* message, HRESULT error) {
    if (cerr) *cerr << message << DirectSoundErrorText(error).c_str() << "\n";
}

WAVEFORMATEX PcmFormat(std::int32_t is16Bit, std::int32_t stereo, std::uint32_t rate) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = stereo ? 2 : 1;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = is16Bit ? 16 : 8;
    // Bytes per sample frame: 16-bit stereo gives 2 * 16 / 8 = 4, and at 44100 Hz the next line
    // makes that 176400 bytes a second. The stream's timer period is worked out from that rate.
    f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

std::string DirectSoundErrorText(HRESULT error) {
    // An unlisted code is reported by these bits in decimal, so one ending in 0x0AB reads as 171.
    const auto low = static_cast<DWORD>(error) & 0xFFF;
    for (const auto& e : kErrorNames) {
        if (e.whole ? error == e.code : low == (static_cast<DWORD>(e.code) & 0xFFF)) return e.name;
    }
    return "UNKNOWN DIRECT SOUND ERROR: " + std::to_string(low);
}

LONG DirectSoundVolume(std::uint16_t left, std::uint16_t right) {
    const std::int32_t loudest = std::max(left, right);
    // Only the louder side counts here; the difference between the sides is left to the pan.
    // 262140000 is 65535 * 4000, so 0xFFFF gives 0, 0 gives -4000 and 0x8000 gives -131068000 /
    // 65535 = -1999. The largest product still fits 32 bits.
    return (loudest * 4000 - 262140000) / 65535;
}

LONG DirectSoundPan(std::uint16_t left, std::uint16_t right) {
    return (std::int32_t{left} - std::int32_t{right}) * 4000 / 65535;
}

// ---- construction --------------------------------------------------------------------------

CDirectSoundDriver::CDirectSoundDriver(CWindow* window, std::uint32_t options)
    : m_options(options) {
    // A failure in any step leaves a constructed driver with m_ready at 0. Service then passes
    // over the voices, and the destructor releases whatever had been made so far.
    if (!LoadDirectSound()) return;
    const HRESULT created = m_create(nullptr, &g_pDirectSound, nullptr);
    if (created != DS_OK) {
        g_pDirectSound = nullptr;
        ReportDirectSoundError("Direct Sound Create failed: ", created);
        return;
    }
    if (!CreatePrimaryBuffer(window)) return;
    // Set last, since Service looks at the voices only when this is set.
    m_ready = 1;
}

bool CDirectSoundDriver::LoadDirectSound() {
    m_module = LoadLibraryA("DSOUND.DLL");
    // On the later failures the module stays loaded, and the destructor frees it.
    if (m_module == nullptr) return false;
    char path[280];
    const UINT length = GetSystemDirectoryA(path, 260);
    // The call answers 0 on failure and the size it needs when the buffer is too small, so neither
    // case leaves a usable path. At most 259 characters plus the 11 appended and the terminator
    // make 271, which fits the 280.
    if (length == 0 || length >= 260) path[0] = 0;
    std::strcat(path, "\\DSOUND.DLL");
    // A file without a readable version counts as version 0.
    VS_FIXEDFILEINFO version;
    DWORD handle = 0;
    if (const DWORD size = GetFileVersionInfoSizeA(path, &handle); size != 0) {
        std::vector<std::uint8_t> block(size);
        void* fixed = nullptr;
        UINT fixedLength = 0;
        if (GetFileVersionInfoA(path, handle, size, block.data()) &&
            VerQueryValueA(block.data(), "\\", &fixed, &fixedLength) &&
            fixedLength >= sizeof version) {
            std::memcpy(&version, fixed, sizeof version);
        }
    }
    // The high word of the upper half is the major version and its low word the minor one:
    // 0x00040002 reads as 4.2, the oldest version accepted below.
    const DWORD major = version.dwFileVersionMS >> 16;
    const DWORD minor = version.dwFileVersionMS & 0xFFFF;
    const std::string text = "Direct Sound Version " + std::to_string(major) + "." +
                             std::to_string(minor) + "." + std::to_string(version.dwFileVersionLS);
    // The array starts out zeroed and its last byte is never written here, so the text stays
    // terminated even when it is cut. GetDeviceName hands out this same text.
    std::strncpy(m_description, text.c_str(), sizeof m_description - 1);
    if (cstrm) *cstrm << m_description << "\n";
    if (major < 4 || (major == 4 && minor < 2)) {
        Say(cerr, "Direct Sound version too old\n");
        Say(cerr, "Defaulting to windows sound device\n");
        return false;
    }
    m_create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(m_module, "DirectSoundCreate"));
    return m_create != nullptr;
}

// The primary, effect and stream buffers all take their controls from here. DirectSound refuses
// volume or pan calls on a buffer made without the matching flag.
std::uint32_t CDirectSoundDriver::ControlFlags() const {
    return ((m_options & SoundOption::kVolume) ? DSBCAPS_CTRLVOLUME : 0) |
           ((m_options & SoundOption::kPan) ? DSBCAPS_CTRLPAN : 0) |
           ((m_options & SoundOption::kFrequency) ? DSBCAPS_CTRLFREQUENCY : 0);
}

bool CDirectSoundDriver::CreatePrimaryBuffer(CWindow* window) {
    // The priority cooperative level has to be in place first, as DirectSound lets the primary
    // buffer's format be changed only from that level up.
    if (!SetWindow(window)) return false;
    DSBUFFERDESC description;
    description.dwSize = kDirectSoundBufferDescSize;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | ControlFlags();
    const HRESULT made =
        g_pDirectSound->CreateSoundBuffer(&description, &g_pPrimaryBuffer, nullptr);
    if (made != DS_OK) {
        g_pPrimaryBuffer = nullptr;
        ReportDirectSoundError("Primary Sound Buffer failed: ", made);
        return false;
    }
    // Both options are needed, because a left and right pair is turned into one volume and one
    // pan. With only one of them SetMasterVolume and SetStreamVolume answer 0.
    if ((m_options & SoundOption::kVolumeAndPan) == SoundOption::kVolumeAndPan) {
        m_masterControl = 1;
        m_voiceControl = 1;
        LONG volume = 0;
        LONG pan = 0;
        if (const HRESULT r = g_pPrimaryBuffer->GetVolume(&volume); r != DS_OK) {
            ReportDirectSoundError("Primary Sound Buffer Get Volume failed: ", r);
            volume = 0;
        }
        if (const HRESULT r = g_pPrimaryBuffer->GetPan(&pan); r != DS_OK) {
            ReportDirectSoundError("Primary Sound Buffer Get Pan failed: ", r);
            pan = 0;
        }
        // The louder side gets the volume, the other side the volume less the pan's amount.
        const std::int32_t p = -(pan * 65535) / 4000;
        // The reverse of DirectSoundVolume: a volume of 0 gives 0xFFFF, and -2000 gives 65535 -
        // 32767 = 32768.
        const std::int32_t v = 0xFFFF + (volume * 65535) / 4000;
        const std::int32_t left = p < 0 ? v : v - p;
        const std::int32_t right = p < 0 ? v + p : v;
        // DirectSound volumes go down to -10000, far below the -4000 this scale covers. That would
        // give 65535 - 163837 = -98302, which must become 0 before the cast to 16 bits.
        m_masterLeft = static_cast<std::uint16_t>(std::clamp(left, 0, 0xFFFF));
        m_masterRight = static_cast<std::uint16_t>(std::clamp(right, 0, 0xFFFF));
        m_streamVolume = 0xFFFF;
    }
    bool accepted = false;
    for (const auto& row : kPrimaryFormats) {
        const WAVEFORMATEX format = PcmFormat(row.is16Bit, row.stereo, row.rate);
        if (g_pPrimaryBuffer->SetFormat(&format) == DS_OK) {
            m_primaryFormat = format;
            accepted = true;
            break;
        }
    }
    if (!accepted) {
        Say(cerr, "Unable to support any format on the Direct Sound Device\n");
        return false;
    }
    // Nothing is written to the primary buffer here. Keeping it running lets DirectSound mix
    // without a pause between short effects, and a primary buffer can only be played looping.
    if (const HRESULT r = g_pPrimaryBuffer->Play(0, 0, DSBPLAY_LOOPING); r != DS_OK) {
        ReportDirectSoundError("Primary Sound Buffer play: ", r);
        return false;
    }
    return true;
}

// Without a window handle or a DirectSound object this answers 0, which makes CreatePrimaryBuffer
// and with it the construction fail.
std::int32_t CDirectSoundDriver::SetWindow(CWindow* window) {
    CLockGuard guard(*this);
    m_window = window ? window->Handle() : nullptr;
    m_hwnd = window ? window->hwnd : nullptr;
    if (m_hwnd == nullptr || g_pDirectSound == nullptr) return 0;
    if (const HRESULT r = g_pDirectSound->SetCooperativeLevel(m_hwnd, DSSCL_PRIORITY); r != DS_OK) {
        ReportDirectSoundError("Effect Buffer Set Cooperative Level failed: ", r);
        return 0;
    }
    return 1;
}

// Teardown runs opposite to construction: sounds and stream stop first, then buffers go before the
// DirectSound object that made them, and the DLL goes last because it holds the code behind those
// interfaces.
CDirectSoundDriver::~CDirectSoundDriver() {
    CLockGuard guard(*this);
    Reset();
    // A stream left open goes with the driver (its timer must not outlive it).
    if (m_stream) DestroyStream();
    UnloadAll();
    if (g_pPrimaryBuffer) {
        const ULONG left = g_pPrimaryBuffer->Release();
        g_pPrimaryBuffer = nullptr;
        // Release answers the number of references left. If any remain, the early return also
        // skips FreeLibrary, so the DLL stays loaded for whoever still holds one.
        if (left != 0) {
            ReportDirectSoundError("Primary Sound Buffer Release: ", static_cast<HRESULT>(left));
            return;
        }
    }
    if (g_pDirectSound) {
        const ULONG left = g_pDirectSound->Release();
        g_pDirectSound = nullptr;
        if (left != 0) {
            ReportDirectSoundError("Direct Sound Release failed: ", static_cast<HRESULT>(left));
            return;
        }
    }
    if (m_module) FreeLibrary(m_module);
}

// ---- samples -------------------------------------------------------------------------------

void CDirectSoundDriver::LoadEffect(ResourceData& out, CDriverResource& resource,
                                    const ResourceData& data) {
    auto* sample = dynamic_cast<CSampleResource*>(&resource);
    // Handing the data back is the default, so every early return leaves the caller with the
    // sample's memory. Only a finished set empties it at the end.
    out = data;
    if (sample == nullptr) return;
    // The effect buffers are created as plain PCM, so packed data has to be decoded first. Data
    // and size are read afterwards because decoding can change both.
    if (sample->IsAdpcm() && sample->IsStillPacked()) sample->Decompress(1);
    const ResourceData current = *sample->GetData();
    const std::uint32_t size = sample->GetSize();
    out = current;
    // Not made: the sample keeps its data as loaded, and the next readiness check tries again.
    auto notMade = [&] {
        resource.SetDataState(DriverDataState::kLoaded);
        resource.SetDriverPending(0);
    };
    std::int32_t slot;
    CResourcePage* page = SlotOf(resource.Id(), slot);
    if (g_pDirectSound == nullptr || current.handle == nullptr || page == nullptr) {
        notMade();
        return;
    }
    const SampleFormat f = sample->Format();
    WAVEFORMATEX format = PcmFormat(f.is16Bit, f.stereo, f.rate);
    DSBUFFERDESC description;
    description.dwSize = kDirectSoundBufferDescSize;
    // The control flags are fixed at creation, and the duplicates made below take them over from
    // this buffer.
    description.dwFlags = DSBCAPS_STATIC | ControlFlags();
    description.dwBufferBytes = size;
    description.lpwfxFormat = &format;
    IDirectSoundBuffer* first = nullptr;
    if (const HRESULT r = g_pDirectSound->CreateSoundBuffer(&description, &first, nullptr);
        r != DS_OK) {
        ReportDirectSoundError("Effect Buffer Create failed: ", r);
        notMade();
        return;
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    // Lock may return the range in two pieces when it wraps round the buffer's end. A lock from
    // offset 0 over the whole buffer normally gives one, with part2 null, but the copy handles
    // both.
    if (const HRESULT r = first->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0); r != DS_OK) {
        ReportDirectSoundError("Effect Buffer Lock failed: ", r);
        first->Release();
        notMade();
        return;
    }
    {
        CMemLock block(current.handle);
        const std::uint8_t* from = block.get<std::uint8_t>() + current.offset;
        std::memcpy(part1, from, bytes1);
        if (part2) std::memcpy(part2, from + bytes1, bytes2);
    }
    if (const HRESULT r = first->Unlock(part1, bytes1, part2, bytes2); r != DS_OK) {
        ReportDirectSoundError("Effect Buffer Unlock failed: ", r);
        first->Release();
        notMade();
        return;
    }
    // A set made before for this slot goes first.
    DropSet(page, slot);
    auto* set = new CEffectBufferSet;
    set->buffers[0] = first;
    for (int i = 1; i < kCopies; ++i) {
        // A failed duplicate is not fatal: its entry stays null, and the sample can merely sound
        // fewer times at once.
        if (const HRESULT r = g_pDirectSound->DuplicateSoundBuffer(first, &set->buffers[i]);
            r != DS_OK) {
            ReportDirectSoundError("Duplicate Effect Buffer Create failed: ", r);
            set->buffers[i] = nullptr;
        }
    }
    set->created = 1;
    set->options = m_options;
    set->sample = resource.Id();
    set->resource = resource.Handle();
    page->SetWord(slot, reinterpret_cast<std::uintptr_t>(CMemBroker::HandleOf(set)));
    resource.SetDriverLoaded(1);
    resource.SetDriverPending(0);
    resource.SetDataState(DriverDataState::kConverted);
    // The buffers hold the sound: the sample's data memory goes back.
    out = {};
}

void CDirectSoundDriver::DropSet(CResourcePage* page, std::int32_t slot) {
    // An empty slot holds 0 and is passed over, so dropping twice does no harm.
    if (CEffectBufferSet* set = SetAt(reinterpret_cast<CMEM*>(page->WordOf(slot)))) {
        for (IDirectSoundBuffer*& buffer : set->buffers) {
            if (buffer) buffer->Release();
            buffer = nullptr;
        }
        delete set;
        page->SetWord(slot, 0);
    }
}

// The answer is false on both paths, and the data handle is not used.
bool CDirectSoundDriver::ReleaseResource(ResourceId id, CMEM*) {
    std::int32_t slot;
    CResourcePage* page = SlotOf(id, slot);
    if (page == nullptr) return false;
    DropSet(page, slot);
    Remove(id);
    return false;
}

// ---- effects -------------------------------------------------------------------------------

CDirectSoundDriver::Voice* CDirectSoundDriver::VoiceOf(std::int32_t channel) {
    // Channels count from 1, matching the index + 1 that PlayEffect returns; 0, -1 and 9 give
    // null.
    return channel >= 1 && channel <= kVoices ? &m_voices[channel - 1] : nullptr;
}

IDirectSoundBuffer* CDirectSoundDriver::CopyOf(const Voice& voice) {
    CEffectBufferSet* set = SetAt(voice.set);
    return set && voice.copy >= 0 && voice.copy < kCopies ? set->buffers[voice.copy] : nullptr;
}

// The voice stays marked as playing and the idle count is untouched. The next Service sees the
// stopped buffer and does that bookkeeping, so a caller that needs the voice must run Service
// afterwards.
void CDirectSoundDriver::StopVoice(Voice& voice) {
    if (IDirectSoundBuffer* buffer = CopyOf(voice)) {
        if (const HRESULT r = buffer->Stop(); r != DS_OK) {
            ReportDirectSoundError("Effect Stop failed: ", r);
        }
    }
    if (CEffectBufferSet* set = SetAt(voice.set)) set->loop = 0;
}

std::int32_t CDirectSoundDriver::ApplyVolumes(IDirectSoundBuffer* buffer, std::uint16_t left,
                                              std::uint16_t right) {
    if (buffer == nullptr) return 0;
    // Both settings are attempted even if the first fails, and the answer is 1 only when both took
    // effect.
    const bool pan = buffer->SetPan(DirectSoundPan(left, right)) == DS_OK;
    const bool volume = buffer->SetVolume(DirectSoundVolume(left, right)) == DS_OK;
    return pan && volume ? 1 : 0;
}

std::int32_t CDirectSoundDriver::PlayQueued(CQueuedRequest& node) {
    return PlayEffect(&node.request);
}

// Answers the channel, 1 to 8, or -1 when nothing started. A refused request is copied into the
// queue unless its mode forbids that, so -1 can still mean that the sound starts later from
// Service.
std::int32_t CDirectSoundDriver::PlayEffect(const SoundRequest* request) {
    if (request == nullptr) return -1;
    CLockGuard guard(*this);
    auto refuse = [&] {
        if (request->mode != SoundMode::kNeverQueued) QueueRequest(new CQueuedRequest(*request));
        return -1;
    };
    // Voices whose sound has ended still count as busy until Service looks at them, so this comes
    // before taking one from another sound.
    if (m_idle == 0) Service();
    if (m_idle == 0) {
        Voice* victim = nullptr;
        for (Voice& v : m_voices) {
            // The first voice that qualifies is taken, not the lowest: with priorities 5, 3, 1 and
            // a request of 4, the voice with 3 goes. Equal priority is enough only in the
            // kEqualOrLower mode.
            if (v.priority < request->priority ||
                (v.priority == request->priority && request->mode == SoundMode::kEqualOrLower)) {
                victim = &v;
                break;
            }
        }
        if (victim == nullptr) return refuse();
        // While this is set Service does not replay the queue; otherwise a waiting request could
        // take the voice just freed for this one.
        m_hold = 1;
        StopVoice(*victim);
        // A copy that keeps reporting that it plays would hold the start here for ever.
        for (int wait = 0; m_idle == 0 && wait < kStopWaits; ++wait)
            Service();
        m_hold = 0;
        if (m_idle == 0) return refuse();
    }
    CSampleResource* sample = FindSample(request->sample);
    // Service ends the voices of a sample with its stop flag set, so starting one would be
    // pointless.
    if (sample == nullptr || !sample->IsReadySound() || sample->StopFlag()) return refuse();
    std::int32_t slot;
    CResourcePage* page = SlotOf(request->sample, slot);
    // Read only after the readiness check, since LoadEffect writes this word when it makes the
    // set.
    CMEM* setHandle = page ? reinterpret_cast<CMEM*>(page->WordOf(slot)) : nullptr;
    CEffectBufferSet* set = SetAt(setHandle);
    // The readiness check may have replayed the queue into the last idle voice.
    if (set == nullptr || m_idle == 0) return refuse();

    int index = 0;
    // No bound is needed: m_idle equals the number of voices not marked as playing, and it was
    // just found to be above 0. Any change to playing must keep m_idle in step.
    while (m_voices[index].playing)
        ++index;
    Voice& voice = m_voices[index];
    --m_idle;
    int copy = -1;
    // A buffer has a single play position, so a sample sounding twice needs two copies. There are
    // as many copies as voices, so a free one is normally found unless duplicates are missing or a
    // status request fails.
    for (int i = 0; i < kCopies && copy < 0; ++i) {
        if (set->buffers[i] == nullptr) continue;
        DWORD status = 0;
        if (const HRESULT r = set->buffers[i]->GetStatus(&status); r != DS_OK) {
            ReportDirectSoundError("Effect Buffer Status Request failed: ", r);
            continue;
        }
        if (!(status & DSBSTATUS_PLAYING)) copy = i;
    }
    // Undoes the claim on the voice, giving back the idle count taken above, before the request is
    // refused and possibly queued.
    auto voiceFailed = [&] {
        voice.playing = 0;
        ++m_idle;
        return refuse();
    };
    if (copy < 0) return voiceFailed();

    voice.copy = static_cast<std::int16_t>(copy);
    voice.playing = 1;
    voice.priority = request->priority;
    voice.set = setHandle;
    voice.key = request->sample;
    voice.volume = request->volumesGiven ? PackVolumes(request->left, request->right)
                                         : PackVolumes(m_masterLeft, m_masterRight);
    IDirectSoundBuffer* buffer = set->buffers[copy];
    // A stopped buffer keeps its position, so a reused copy would otherwise go on from where it
    // was cut off.
    buffer->SetCurrentPosition(0);
    // Balanced by LowerPlayCount, either below when Play fails or in Service when the voice ends.
    sample->RaisePlayCount();
    if ((m_options & SoundOption::kVolumeAndPan) == SoundOption::kVolumeAndPan &&
        request->volumesGiven) {
        ApplyVolumes(buffer, request->left, request->right);
    }
    // A loop setting in the request wins; without one the sample's Byte7 decides.
    const bool loop = request->loopGiven ? request->loop != 0 : sample->Byte7() != 0;
    set->loop = loop ? 1 : 0;
    if (const HRESULT r = buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0); r != DS_OK) {
        ReportDirectSoundError("Effect Play failed: ", r);
        sample->LowerPlayCount();
        return voiceFailed();
    }
    return index + 1;
}

// Runs nested inside PlayEffect and can reach PlayEffect again through the queue, so the lock has
// to allow re-entry by its holder.
void CDirectSoundDriver::Service() {
    CLockGuard guard(*this);
    if (m_ready) {
        for (Voice& voice : m_voices) {
            if (!voice.playing) continue;
            bool finished = false;
            if (IDirectSoundBuffer* buffer = CopyOf(voice)) {
                DWORD status = 0;
                if (const HRESULT r = buffer->GetStatus(&status); r != DS_OK) {
                    ReportDirectSoundError("Effect Buffer Status Request failed: ", r);
                    finished = true;
                } else if (!(status & DSBSTATUS_PLAYING)) {
                    finished = true;
                }
            } else {
                // A voice whose set or copy is gone has nothing left to wait for, so it is freed
                // like one that ended.
                finished = true;
            }
            CEffectBufferSet* set = SetAt(voice.set);
            auto* sample = set ? static_cast<CSampleResource*>(ResourceOf(set->resource)) : nullptr;
            // A sample that is going is let go at once.
            if (sample && sample->StopFlag()) finished = true;
            if (!finished) continue;
            voice.playing = 0;
            if (sample && sample->PlayCount() != 0) sample->LowerPlayCount();
            // The voice must be fully idle before the queue runs, as ProcessQueue may start a
            // sound in this very voice.
            ++m_idle;
            if (!m_hold) ProcessQueue();
        }
    }
    // The feed is asked only while its notices are on, which CreateStream does and StopStream
    // undoes, and while a chunk is free.
    if (m_endNotice && (m_dataWanted || m_streamActive) && m_filled < kChunks) {
        TellFeed(kFeedDataWanted);
    }
    // A stream not yet playing is asked for through this flag: the first Service after
    // CreateStream sets it, the second tells the feed, and so on until 4 chunks are filled. Once
    // playing, m_streamActive alone keeps the requests coming.
    m_dataWanted = m_streamActive ? 0 : 1;
    RunDeferredRetry();
}

std::int32_t CDirectSoundDriver::Stop(ResourceId key) {
    CLockGuard guard(*this);
    bool stopped = false;
    for (Voice& voice : m_voices) {
        if (voice.playing && voice.key == key) {
            StopVoice(voice);
            stopped = true;
        }
    }
    // The queue is searched only when no voice was playing the key.
    const bool removed = !stopped && RemoveQueued(key);
    Service();
    return stopped || removed ? 1 : 0;
}

// Key 0 asks whether any voice with a nonzero key plays. Service is not run here, so a sound that
// has just ended counts until the next Service.
std::int32_t CDirectSoundDriver::IsPlaying(ResourceId key) {
    CLockGuard guard(*this);
    for (const Voice& voice : m_voices) {
        if (voice.playing && (key == 0 ? voice.key != 0 : voice.key == key)) return 1;
    }
    return IsQueued(key);
}

std::int32_t CDirectSoundDriver::StopAll() {
    CLockGuard guard(*this);
    if (m_idle < kVoices) {
        for (Voice& voice : m_voices) {
            if (voice.playing) StopVoice(voice);
        }
    }
    if (m_streamActive) StopStream();
    // Frees the stopped voices at once, but also replays the queue into them; a caller that wants
    // silence has to flush the queue first, as Reset does.
    Service();
    return 1;
}

std::int32_t CDirectSoundDriver::Reset() {
    CLockGuard guard(*this);
    // Must come before StopAll, whose Service would otherwise start the queued requests in the
    // voices it frees.
    const std::int32_t dropped = FlushQueue();
    const std::int32_t stopped = StopAll();
    return dropped || stopped ? 1 : 0;
}

std::int32_t CDirectSoundDriver::AnyVoiceActive() {
    CLockGuard guard(*this);
    // Ended voices are let go first, so they don't count. Queued sounds started by this do count,
    // while the stream does not.
    Service();
    return m_idle < kVoices ? 1 : 0;
}

// ---- volumes -------------------------------------------------------------------------------

std::int32_t CDirectSoundDriver::SetMasterVolume(std::uint16_t left, std::uint16_t right) {
    CLockGuard guard(*this);
    if (!m_masterControl || g_pPrimaryBuffer == nullptr) return 0;
    // Stored before the device is asked, so the new pair stays on record even when a call below
    // fails. PlayEffect records it for voices whose request gives no volumes.
    m_masterLeft = left;
    m_masterRight = right;
    if (const HRESULT r = g_pPrimaryBuffer->SetPan(DirectSoundPan(left, right)); r != DS_OK) {
        ReportDirectSoundError("Effect Buffer Set Pan Request failed: ", r);
        return 0;
    }
    if (const HRESULT r = g_pPrimaryBuffer->SetVolume(DirectSoundVolume(left, right)); r != DS_OK) {
        ReportDirectSoundError("Effect Buffer Set Volume Request failed: ", r);
        return 0;
    }
    return 1;
}

std::int32_t CDirectSoundDriver::SetVoiceVolumes(std::int32_t channel, std::uint16_t left,
                                                 std::uint16_t right) {
    CLockGuard guard(*this);
    Voice* voice = VoiceOf(channel);
    if (voice == nullptr || !voice->playing) return 0;
    // The result is not passed on: 1 from this method means that the voice was playing, not that
    // DirectSound took the values.
    ApplyVolumes(CopyOf(*voice), left, right);
    return 1;
}

std::int32_t CDirectSoundDriver::SetVoiceLeft(std::int32_t channel, std::uint16_t left) {
    CLockGuard guard(*this);
    Voice* voice = VoiceOf(channel);
    return voice ? SetVoiceVolumes(channel, left, RightVolume(voice->volume)) : 0;
}

std::int32_t CDirectSoundDriver::SetVoiceRight(std::int32_t channel, std::uint16_t right) {
    CLockGuard guard(*this);
    Voice* voice = VoiceOf(channel);
    return voice ? SetVoiceVolumes(channel, LeftVolume(voice->volume), right) : 0;
}

std::uint16_t CDirectSoundDriver::GetVoiceLeft(std::int32_t channel) {
    CLockGuard guard(*this);
    Voice* voice = VoiceOf(channel);
    // A channel outside 1 to 8 gives 0. The recorded pair is not cleared when a sound ends, so an
    // idle voice still answers with its last one.
    return voice ? LeftVolume(voice->volume) : 0;
}

std::uint16_t CDirectSoundDriver::GetVoiceRight(std::int32_t channel) {
    CLockGuard guard(*this);
    Voice* voice = VoiceOf(channel);
    return voice ? RightVolume(voice->volume) : 0;
}
