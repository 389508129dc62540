// Wave-out: PCM output through a ring of caller-owned buffers, and the event
// objects it signals.
//
// A device plays over ALSA when a PCM device opens, otherwise over a null sink
// that consumes queued buffers at the nominal rate on CLOCK_MONOTONIC (or on a
// clock the tests inject). The device marks a buffer done (WHDR_DONE, set
// atomically) when it has played and then signals the event given to
// waveOutOpen with CALLBACK_EVENT; it also signals it on open, reset and
// close. waveOutWrite clears WHDR_DONE before it returns. One thread drives a
// device; the device works on its own thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_MAPPER (static_cast<UINT>(-1))
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3

#define CALLBACK_NULL 0x00000000u
#define CALLBACK_EVENT 0x00050000u
#define CALLBACK_TYPEMASK 0x00070000u

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define INFINITE 0xFFFFFFFFu

struct HWAVEOUT__;
typedef HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

typedef struct wavehdr_tag {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;  // changed by the device's thread: read it atomically
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *LPWAVEHDR;

typedef struct mmtime_tag {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
    } u;
} MMTIME, *LPMMTIME;

MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR header, UINT size);
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME time, UINT size);
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR header, UINT size);
MMRESULT waveOutClose(HWAVEOUT hwo);

// Events: HANDLEs closed by CloseHandle. Attributes and names are not
// supported: pass null.
struct _SECURITY_ATTRIBUTES;
HANDLE CreateEventA(struct _SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

namespace win32 {

// Time source of the null sink, in nanoseconds.
class WaveOutClock {
public:
    virtual ~WaveOutClock() = default;
    virtual int64_t now() = 0;
};

// A clock that moves only when told to. Null-sink devices timed by it finish
// their buffers inside advance() and set(), before those return. It must
// outlive the devices opened on it.
class ManualWaveOutClock : public WaveOutClock {
public:
    explicit ManualWaveOutClock(int64_t start = 0);
    int64_t now() override;
    void advance(int64_t nanoseconds);
    void set(int64_t nanoseconds);

private:
    int64_t time;
};

enum class WaveOutSink {
    Automatic,  // ALSA when a PCM device that keeps time opens (ALSA's null
                // device does not), else the null sink on CLOCK_MONOTONIC
    Null,       // always the null sink
    None,       // no output device: waveOutOpen fails with MMSYSERR_NODRIVER
};

// Chooses the back-end of devices opened from now on; clock times the null sink
// (null: CLOCK_MONOTONIC). When `played` is set, the null sink appends to it
// the bytes of every buffer it finishes, in order (the caller keeps it alive
// and reads it only while no device on it plays). The environment variable
// VREX_WAVEOUT=null makes the null sink the default of Automatic, "none"
// makes Automatic open no device. VREX_ALSA_DEVICE names the ALSA PCM device
// (default "default").
void setWaveOutSink(WaveOutSink sink, WaveOutClock* clock = nullptr,
                    std::vector<char>* played = nullptr);

// True when the device plays over the null sink.
bool isNullWaveOut(HWAVEOUT hwo);

}  // namespace win32
