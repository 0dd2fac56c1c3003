#pragma once
// The media player service: a playback graph that renders one file from disk to the sound output.
// It plays the audio formats this layer decodes (PCM WAV and Ogg Vorbis, decoded whole when the
// file is rendered) and nothing else: files with video, or any other format, are refused.
//
// The graph can be driven from two threads at once (the game thread and a loop thread); every call
// is guarded by the graph's own lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace plat::media {

// Event codes handed out by Graph::GetEvent.
constexpr long kEventComplete = 0x01;   // playback reached the end of the media

enum class Completion {
    Completed,    // running and at the end of the media
    Running,      // running, not at the end when the wait ran out
    NotRunning,   // stopped: there is nothing to complete
};

// Decodes a PCM WAV or Ogg Vorbis file held in memory into a format the mixer plays and its PCM
// bytes. false for any other content, a damaged file, or a layout the mixer does not play.
bool DecodeAudio(const unsigned char* bytes, size_t count, audio::Format* format, std::vector<unsigned char>* pcm);

class Graph {
public:
    Graph() = default;
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Prepares playback of the named disk file (a program name: backslashes are mapped at the disk
    // boundary) on the current sound output. false when the file is missing or not decodable,
    // when there is no sound output, or when the graph already holds a file.
    bool RenderFile(const std::string& name);

    // Plays from the current position.
    bool Run();
    // Stops; the position stays where it was.
    bool Stop();
    bool IsRunning() const;
    // Moves the current position to a time from the start of the media.
    bool SetPosition(uint32_t milliseconds);
    uint32_t GetDuration() const;   // milliseconds

    // Set while an event is waiting; GetEvent clears it when it hands out the last one, so an
    // event that arrives later sets it again.
    audio::Event* GetEventHandle();
    // Takes the next waiting event, waiting up to timeoutMs (< 0: forever). false when none came.
    bool GetEvent(long* code, int timeoutMs);
    Completion WaitForCompletion(int timeoutMs);

    // The video window. The layer plays no video, so there is never a window: these fail.
    bool SetVideoOwner(void* window);
    bool SetVideoVisible(bool visible);
    bool SetVideoPosition(int left, int top, int width, int height);

private:
    bool TakeEvent(long* code);

    mutable std::mutex mutex_;
    std::unique_ptr<audio::Buffer> buffer_;
    std::shared_ptr<audio::Event> ended_ = std::make_shared<audio::Event>(true);
    bool running_ = false;
    bool reported_ = false;
};

} // namespace plat::media
