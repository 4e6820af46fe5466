#include "evidence/EvidenceVideo.h"

#include "evidence/CaptionBand.h"
#include "infra/SafeFile.h"
#include "recording/ExportManifest.h"
#include "recording/LoadRecording.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kAudioRate = 44100;  // what every player takes; the camera's own rate is far below AAC's range
constexpr int kMaxSideWidth = 1920;
// Pictures composed ahead of the encoder: enough to keep it fed, few enough to keep the memory small.
constexpr size_t kQueuedPictures = 3;

struct FrameFree { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct PacketFree { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct CodecFree { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct InputClose { void operator()(AVFormatContext* f) const { avformat_close_input(&f); } };
struct OutputFree {
    void operator()(AVFormatContext* f) const
    {
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
struct SwsFree { void operator()(SwsContext* s) const { sws_freeContext(s); } };
struct SwrFree { void operator()(SwrContext* s) const { swr_free(&s); } };
struct FifoFree { void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); } };
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int Even(double value) { return std::max(2, static_cast<int>(std::lround(value / 2)) * 2); }

// Adds the time a scope takes to a total.
class Timed {
public:
    explicit Timed(double& total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ~Timed() { m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }

private:
    double& m_total;
    std::chrono::steady_clock::time_point m_start;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where each camera goes in the picture, and the caption band under it.
struct Geometry {
    int width = 0, height = 0;  // the whole picture
    int bandHeight = 0;
    Rect front, rear;  // empty when the camera is not shown
};

Geometry PlaceCameras(EvidenceLayout layout, int frontWidth, int frontHeight, int rearWidth, int rearHeight)
{
    Geometry g;
    const double frontAspect = double(frontWidth) / frontHeight;
    const double rearAspect = rearWidth > 0 ? double(rearWidth) / rearHeight : 1.0;
    int videoHeight = 0;
    switch (layout) {
    case EvidenceLayout::Side: {
        // One height for both, as high as the front's own but no wider in all than a full-HD picture.
        videoHeight = Even(std::min<double>(frontHeight, kMaxSideWidth / (frontAspect + rearAspect)));
        g.front = {0, 0, Even(videoHeight * frontAspect), videoHeight};
        g.rear = {g.front.width, 0, Even(videoHeight * rearAspect), videoHeight};
        g.width = g.front.width + g.rear.width;
        break;
    }
    case EvidenceLayout::Pip: {
        g.front = {0, 0, Even(frontWidth - 1), Even(frontHeight - 1)};
        videoHeight = g.front.height;
        g.width = g.front.width;
        const int insetWidth = Even(g.width / 3.0);
        const int insetHeight = Even(insetWidth / rearAspect);
        const int margin = Even(g.width / 40.0);
        g.rear = {g.width - insetWidth - margin, videoHeight - insetHeight - margin, insetWidth, insetHeight};
        break;
    }
    case EvidenceLayout::Front:
        g.front = {0, 0, Even(frontWidth - 1), Even(frontHeight - 1)};
        g.width = g.front.width;
        videoHeight = g.front.height;
        break;
    case EvidenceLayout::Rear:
        g.rear = {0, 0, Even(rearWidth - 1), Even(rearHeight - 1)};
        g.width = g.rear.width;
        videoHeight = g.rear.height;
        break;
    }
    g.bandHeight = Even(std::max(28.0, videoHeight / 14.0));
    g.height = videoHeight + g.bandHeight;
    return g;
}

Result OpenDecoder(AVFormatContext* input, int stream, CodecPtr& decoder)
{
    const AVCodecParameters* parameters = input->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return Result::Failure("no decoder for stream " + std::to_string(stream));
    decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), parameters);
    decoder->pkt_timebase = input->streams[stream]->time_base;
    // One thread each: the reading thread decodes both cameras and still waits for the encoder, whose
    // threads need every core; more decoding threads would only take cores and memory from it.
    decoder->thread_count = 1;
    if (const int error = avcodec_open2(decoder.get(), codec, nullptr); error < 0)
        return Result::Failure("cannot open the decoder of stream " + std::to_string(stream) + ": " + AvError(error));
    return Result::Success();
}

// A decoded picture and its moment, in seconds into the recording.
struct Picture {
    FramePtr frame;
    double seconds = 0;
};

// What the reading thread hands the encoding thread: a composed picture or a piece of sound, ready to
// encode, and how far the export is with it.
struct Encodable {
    FramePtr frame;
    bool sound = false;
    double done = 0;
};

// The pictures and sound between the reading thread and the encoding thread. Pictures wait in it at most
// kQueuedPictures at a time; sound is small and comes interleaved with them, so it never waits for room.
class EncodeQueue {
public:
    // False once the queue is closed: the encoding side has stopped.
    bool Push(Encodable item, double& waited)
    {
        std::unique_lock lock(m_mutex);
        if (!item.sound) {
            const auto start = std::chrono::steady_clock::now();
            m_room.wait(lock, [&] { return m_closed || m_pictures < kQueuedPictures; });
            waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++m_pictures;
        }
        if (m_closed)
            return false;
        m_items.push_back(std::move(item));
        m_ready.notify_one();
        return true;
    }

    // False once the queue is closed and empty.
    bool Pop(Encodable& item, double& waited)
    {
        std::unique_lock lock(m_mutex);
        const auto start = std::chrono::steady_clock::now();
        m_ready.wait(lock, [&] { return m_closed || !m_items.empty(); });
        waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (m_items.empty())
            return false;
        item = std::move(m_items.front());
        m_items.pop_front();
        if (!item.sound) {
            --m_pictures;
            m_room.notify_one();
        }
        return true;
    }

    // No more items: the reading side is done, or the encoding side stopped (what is left is dropped then).
    void Close(bool dropQueued)
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        if (dropQueued)
            m_items.clear();
        m_ready.notify_all();
        m_room.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<Encodable> m_items;
    size_t m_pictures = 0;
    bool m_closed = false;
};

class EvidenceWriter {
public:
    EvidenceWriter(const EvidenceRequest& request, const EvidenceProgress& progress, EvidenceTimings& timings)
        : m_request(request), m_progress(progress), m_timings(timings)
    {
    }

    Result Write();

private:
    Result OpenInput();
    Result OpenOutput(const std::string& path);
    Result Encode();
    Result Pump();
    Result DecodeVideo(AVCodecContext* decoder, const AVPacket* packet, AVRational timeBase, std::deque<Picture>& into);
    Result DecodeAudio(const AVPacket* packet);
    Result EmitReady(bool flushing);
    Result Emit(const Picture& driving, const Picture* other);
    void Place(const AVFrame* source, const Rect& where, std::unique_ptr<SwsContext, SwsFree>& scaler, AVFrame* into);
    Result QueueAudio(bool flushing);
    Result Queue(Encodable item);
    Result EncodeFrame(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);
    Result Drain(AVCodecContext* encoder, AVStream* stream);

    const EvidenceRequest& m_request;
    const EvidenceProgress& m_progress;
    EvidenceTimings& m_timings;

    std::unique_ptr<RecordingItem> m_item;
    std::unique_ptr<AVFormatContext, InputClose> m_input;
    int m_frontStream = -1, m_rearStream = -1, m_audioStream = -1;
    bool m_useFront = false, m_useRear = false;
    CodecPtr m_frontDecoder, m_rearDecoder, m_audioDecoder;
    std::deque<Picture> m_front, m_rear;
    bool m_inputDone = false;

    Geometry m_geometry;
    CaptionBand m_band;
    std::unique_ptr<SwsContext, SwsFree> m_frontScaler, m_rearScaler;
    std::vector<FramePtr> m_pictures;  // composed in turn, each reused once the encoder let it go
    size_t m_nextPicture = 0;
    FramePtr m_rearPlaced;  // the rear as placed, scaled once per rear frame
    int64_t m_rearPlacedPts = AV_NOPTS_VALUE;

    std::unique_ptr<AVFormatContext, OutputFree> m_output;
    CodecPtr m_videoEncoder, m_audioEncoder;
    AVStream* m_videoOut = nullptr;
    AVStream* m_audioOut = nullptr;
    int64_t m_firstPts = AV_NOPTS_VALUE;
    int64_t m_lastPts = AV_NOPTS_VALUE;

    std::unique_ptr<SwrContext, SwrFree> m_resampler;
    std::unique_ptr<AVAudioFifo, FifoFree> m_fifo;
    int64_t m_audioSamplesOut = 0;
    int64_t m_audioSamplesWanted = 0;

    // Reading, decoding and composing run on a thread of their own (Pump), the encoders and the MP4 on the
    // calling thread (Encode), so that neither waits for the other while the queue has room and pictures.
    EncodeQueue m_queue;
};

Result EvidenceWriter::OpenInput()
{
    std::string reason;
    m_item = LoadRecording(m_request.source, reason);
    if (!m_item)
        return Result::Failure(reason);

    AVFormatContext* input = nullptr;
    if (const int error = avformat_open_input(&input, m_request.source.c_str(), nullptr, nullptr); error < 0)
        return Result::Failure("cannot open " + m_request.source + ": " + AvError(error));
    m_input.reset(input);
    // The header says all a decoder needs; probing would only mistake the text stream for audio.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVMediaType type = input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && m_frontStream < 0)
            m_frontStream = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_VIDEO && m_rearStream < 0)
            m_rearStream = static_cast<int>(i);
        else if (type == AVMEDIA_TYPE_AUDIO && m_audioStream < 0)
            m_audioStream = static_cast<int>(i);
    }
    const EvidenceLayout layout = m_request.layout;
    m_useFront = layout != EvidenceLayout::Rear;
    m_useRear = layout != EvidenceLayout::Front;
    if (m_frontStream < 0)
        return Result::Failure(m_request.source + " holds no video");
    if (m_useRear && m_rearStream < 0)
        return Result::Failure(m_request.source + " has no rear camera; choose the front layout");
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const int stream = static_cast<int>(i);
        const bool used = (stream == m_frontStream && m_useFront) || (stream == m_rearStream && m_useRear) ||
                          stream == m_audioStream;
        input->streams[i]->discard = used ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    if (m_useFront)
        if (Result opened = OpenDecoder(input, m_frontStream, m_frontDecoder); !opened)
            return opened;
    if (m_useRear)
        if (Result opened = OpenDecoder(input, m_rearStream, m_rearDecoder); !opened)
            return opened;
    if (m_audioStream >= 0)
        if (Result opened = OpenDecoder(input, m_audioStream, m_audioDecoder); !opened)
            return opened;

    const AVCodecParameters* front = input->streams[m_frontStream]->codecpar;
    const AVCodecParameters* rear = m_rearStream >= 0 ? input->streams[m_rearStream]->codecpar : nullptr;
    if (front->width < 2 || front->height < 2 || (m_useRear && (rear->width < 2 || rear->height < 2)))
        return Result::Failure(m_request.source + ": the picture size in its header is not usable");
    m_geometry = PlaceCameras(layout, front->width, front->height, rear ? rear->width : 0, rear ? rear->height : 0);
    return Result::Success();
}

Result EvidenceWriter::OpenOutput(const std::string& path)
{
    AVFormatContext* output = nullptr;
    if (const int error = avformat_alloc_output_context2(&output, nullptr, "mp4", path.c_str()); error < 0)
        return Result::Failure("cannot make an MP4: " + AvError(error));
    m_output.reset(output);

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        return Result::Failure("this system's libavcodec has no H.264 encoder (libx264)");
    const AVStream* driving = m_input->streams[m_useFront ? m_frontStream : m_rearStream];
    m_videoEncoder.reset(avcodec_alloc_context3(h264));
    AVCodecContext* video = m_videoEncoder.get();
    video->width = m_geometry.width;
    video->height = m_geometry.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = driving->time_base;  // the camera's own frame timing, frame for frame
    video->framerate = av_inv_q(driving->time_base);
    video->gop_size = std::max(1, static_cast<int>(2 * av_q2d(video->framerate)));
    video->thread_count = 0;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video->priv_data, "preset", "veryfast", 0);
    av_opt_set(video->priv_data, "crf", "23", 0);
    // The frames x264 holds before its look-ahead thread are the largest memory of an export (3 MiB each
    // at full HD); one is enough to keep that thread busy, and the stream comes out the same.
    av_opt_set(video->priv_data, "x264-params", "sync-lookahead=1", 0);
    if (const int error = avcodec_open2(video, h264, nullptr); error < 0)
        return Result::Failure("cannot start the H.264 encoder: " + AvError(error));
    m_videoOut = avformat_new_stream(output, nullptr);
    avcodec_parameters_from_context(m_videoOut->codecpar, video);
    m_videoOut->time_base = video->time_base;

    if (m_audioDecoder) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac)
            return Result::Failure("this system's libavcodec has no AAC encoder");
        m_audioEncoder.reset(avcodec_alloc_context3(aac));
        AVCodecContext* audio = m_audioEncoder.get();
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = kAudioRate;
        av_channel_layout_default(&audio->ch_layout, 1);
        audio->bit_rate = 64000;
        audio->time_base = {1, kAudioRate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int error = avcodec_open2(audio, aac, nullptr); error < 0)
            return Result::Failure("cannot start the AAC encoder: " + AvError(error));
        m_audioOut = avformat_new_stream(output, nullptr);
        avcodec_parameters_from_context(m_audioOut->codecpar, audio);
        m_audioOut->time_base = audio->time_base;

        SwrContext* resampler = nullptr;
        AVCodecContext* in = m_audioDecoder.get();
        if (swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, kAudioRate, &in->ch_layout,
                                in->sample_fmt, in->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            return Result::Failure("cannot resample the recording's sound");
        }
        m_resampler.reset(resampler);
        m_fifo.reset(av_audio_fifo_alloc(audio->sample_fmt, 1, audio->frame_size * 4));
        m_audioSamplesWanted = std::llround((m_request.end - m_request.start) * kAudioRate);
    }

    if (const int error = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE); error < 0)
        return Result::Failure("cannot write " + path + ": " + AvError(error));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int error = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (error < 0)
        return Result::Failure("cannot start the MP4: " + AvError(error));

    // One picture being composed, the queued ones and the one the encoder is taking in.
    for (size_t i = 0; i < kQueuedPictures + 2; ++i) {
        FramePtr picture(av_frame_alloc());
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = m_geometry.width;
        picture->height = m_geometry.height;
        if (av_frame_get_buffer(picture.get(), 0) < 0)
            return Result::Failure("out of memory for the picture");
        // Black where no camera is.
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(picture->data[plane], static_cast<size_t>(picture->linesize[plane]) *
                                                  (plane ? m_geometry.height / 2 : m_geometry.height),
                        plane ? 128 : 16);
        m_pictures.push_back(std::move(picture));
    }
    return Result::Success();
}

Result EvidenceWriter::DecodeVideo(AVCodecContext* decoder, const AVPacket* packet, AVRational timeBase,
                                   std::deque<Picture>& into)
{
    Timed timed(m_timings.decode);
    // A decode error in one frame (a damaged chunk) is not the end: the next key frame decodes again.
    if (avcodec_send_packet(decoder, packet) < 0 && packet)
        return Result::Success();
    for (;;) {
        FramePtr frame(av_frame_alloc());
        const int got = avcodec_receive_frame(decoder, frame.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return Result::Success();
        if (got < 0)
            return Result::Failure("cannot decode the video: " + AvError(got));
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            continue;
        const double seconds = static_cast<double>(pts) * av_q2d(timeBase);
        frame->pts = pts;
        into.push_back({std::move(frame), seconds});
    }
}

Result EvidenceWriter::DecodeAudio(const AVPacket* packet)
{
    Timed timed(m_timings.decode);
    if (avcodec_send_packet(m_audioDecoder.get(), packet) < 0 && packet)
        return Result::Success();
    const AVRational timeBase = m_input->streams[m_audioStream]->time_base;
    FramePtr frame(av_frame_alloc());
    while (avcodec_receive_frame(m_audioDecoder.get(), frame.get()) >= 0) {
        const int rate = frame->sample_rate;
        const double begins = frame->best_effort_timestamp == AV_NOPTS_VALUE
                                  ? 0.0
                                  : static_cast<double>(frame->best_effort_timestamp) * av_q2d(timeBase);
        // Only the samples of [start, end).
        const int skip = std::clamp(static_cast<int>(std::lround((m_request.start - begins) * rate)), 0, frame->nb_samples);
        const int keep = std::clamp(static_cast<int>(std::lround((m_request.end - begins) * rate)), 0, frame->nb_samples) - skip;
        if (keep > 0) {
            const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format)) *
                                       (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format))
                                            ? 1
                                            : frame->ch_layout.nb_channels);
            const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
            for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->extended_data[p]; ++p) {
                in[p] = frame->extended_data[p] + static_cast<ptrdiff_t>(skip) * bytesPerSample;
                if (!av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)))
                    break;
            }
            const int room = swr_get_out_samples(m_resampler.get(), keep);
            FramePtr out(av_frame_alloc());
            out->format = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&out->ch_layout, 1);
            out->nb_samples = room;
            out->sample_rate = kAudioRate;
            if (av_frame_get_buffer(out.get(), 0) < 0)
                return Result::Failure("out of memory for the sound");
            const int made = swr_convert(m_resampler.get(), out->data, room, in, keep);
            if (made > 0)
                av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(out->data), made);
        }
        av_frame_unref(frame.get());
    }
    return QueueAudio(false);
}

// Cuts the sound into the encoder's frames and queues them.
Result EvidenceWriter::QueueAudio(bool flushing)
{
    const AVCodecContext* encoder = m_audioEncoder.get();
    const int frameSize = encoder->frame_size;
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize ||
           (flushing && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int left = static_cast<int>(std::max<int64_t>(0, m_audioSamplesWanted - m_audioSamplesOut));
        const int count = std::min({frameSize, av_audio_fifo_size(m_fifo.get()), left});
        if (count <= 0)
            break;
        FramePtr frame(av_frame_alloc());
        frame->format = encoder->sample_fmt;
        av_channel_layout_default(&frame->ch_layout, encoder->ch_layout.nb_channels);
        frame->sample_rate = kAudioRate;
        frame->nb_samples = count;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            return Result::Failure("out of memory for the sound");
        av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count);
        frame->pts = m_audioSamplesOut;
        m_audioSamplesOut += count;
        if (Result queued = Queue({std::move(frame), true, 0}); !queued)
            return queued;
    }
    return Result::Success();
}

Result EvidenceWriter::Queue(Encodable item)
{
    if (!m_queue.Push(std::move(item), m_timings.waitForEncoder))
        return Result::Failure("stopped");  // the encoding side has failed or was cancelled, and says why
    return Result::Success();
}

Result EvidenceWriter::Drain(AVCodecContext* encoder, AVStream* stream)
{
    PacketPtr packet(av_packet_alloc());
    for (;;) {
        const int got = avcodec_receive_packet(encoder, packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return Result::Success();
        if (got < 0)
            return Result::Failure("cannot encode: " + AvError(got));
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (const int error = av_interleaved_write_frame(m_output.get(), packet.get()); error < 0)
            return Result::Failure("cannot write the MP4: " + AvError(error));
    }
}

void EvidenceWriter::Place(const AVFrame* source, const Rect& where, std::unique_ptr<SwsContext, SwsFree>& scaler,
                           AVFrame* into)
{
    scaler.reset(sws_getCachedContext(scaler.release(), source->width, source->height,
                                      static_cast<AVPixelFormat>(source->format), where.width, where.height,
                                      AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return;
    uint8_t* planes[3];
    for (int p = 0; p < 3; ++p) {
        const int shift = p ? 1 : 0;
        planes[p] = into->data[p] + static_cast<ptrdiff_t>(where.y >> shift) * into->linesize[p] + (where.x >> shift);
    }
    sws_scale(scaler.get(), source->data, source->linesize, 0, source->height, planes, into->linesize);
}

// Hands the encoder a frame (none: the end) and writes what it gives back.
Result EvidenceWriter::EncodeFrame(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
{
    Timed timed(m_timings.encode);
    if (const int error = avcodec_send_frame(encoder, frame); error < 0)
        return Result::Failure(std::string(encoder == m_videoEncoder.get() ? "cannot encode the video: "
                                                                          : "cannot encode the sound: ") +
                               AvError(error));
    return Drain(encoder, stream);
}

// One picture of the video: the driving camera's frame, the other camera's frame of that moment.
Result EvidenceWriter::Emit(const Picture& driving, const Picture* other)
{
    if (m_firstPts == AV_NOPTS_VALUE)
        m_firstPts = driving.frame->pts;
    // Frames in order only: a repeated or backward stamp would stop the encoder.
    const int64_t pts = driving.frame->pts - m_firstPts;
    if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts)
        return Result::Success();
    m_lastPts = pts;

    AVFrame* picture = m_pictures[m_nextPicture].get();
    m_nextPicture = (m_nextPicture + 1) % m_pictures.size();
    {
        Timed timed(m_timings.compose);
        // The encoder has long let this one go (the queue holds fewer); were it not so, this copies it.
        if (av_frame_make_writable(picture) < 0)
            return Result::Failure("out of memory for the picture");
        const Picture* front = m_useFront ? &driving : nullptr;
        const Picture* rear = m_useFront ? other : &driving;
        if (front)
            Place(front->frame.get(), m_geometry.front, m_frontScaler, picture);
        const Rect& at = m_geometry.rear;
        if (rear && at.width > 0) {
            // The rear runs at its own rate: scaled once per frame of its own, copied into each picture.
            if (!m_rearPlaced || m_rearPlacedPts != rear->frame->pts) {
                const Rect local{0, 0, at.width, at.height};
                if (!m_rearPlaced) {
                    m_rearPlaced.reset(av_frame_alloc());
                    m_rearPlaced->format = AV_PIX_FMT_YUV420P;
                    m_rearPlaced->width = local.width;
                    m_rearPlaced->height = local.height;
                    if (av_frame_get_buffer(m_rearPlaced.get(), 0) < 0)
                        return Result::Failure("out of memory for the picture");
                }
                Place(rear->frame.get(), local, m_rearScaler, m_rearPlaced.get());
                m_rearPlacedPts = rear->frame->pts;
            }
            for (int p = 0; p < 3; ++p) {
                const int shift = p ? 1 : 0;
                for (int row = 0; row < (at.height >> shift); ++row)
                    std::copy_n(m_rearPlaced->data[p] + static_cast<ptrdiff_t>(row) * m_rearPlaced->linesize[p],
                                at.width >> shift,
                                picture->data[p] + static_cast<ptrdiff_t>((at.y >> shift) + row) * picture->linesize[p] +
                                    (at.x >> shift));
            }
        } else if (at.width > 0) {
            // No rear picture yet: black, not what an earlier picture left in this buffer.
            for (int p = 0; p < 3; ++p) {
                const int shift = p ? 1 : 0;
                for (int row = 0; row < (at.height >> shift); ++row)
                    std::fill_n(picture->data[p] + static_cast<ptrdiff_t>((at.y >> shift) + row) * picture->linesize[p] +
                                    (at.x >> shift),
                                at.width >> shift, p ? 128 : 16);
            }
        }
        const int bandTop = m_geometry.height - m_geometry.bandHeight;
        m_band.Paint(CaptionText(*m_item, driving.seconds, m_request.caption),
                     picture->data[0] + static_cast<ptrdiff_t>(bandTop) * picture->linesize[0], picture->linesize[0],
                     picture->data[1] + static_cast<ptrdiff_t>(bandTop / 2) * picture->linesize[1],
                     picture->data[2] + static_cast<ptrdiff_t>(bandTop / 2) * picture->linesize[2],
                     picture->linesize[1]);
    }
    picture->pts = pts;
    ++m_timings.frames;
    FramePtr queued(av_frame_clone(picture));
    if (!queued)
        return Result::Failure("out of memory for the picture");
    const double done = std::clamp((driving.seconds - m_request.start) / (m_request.end - m_request.start), 0.0, 1.0);
    return Queue({std::move(queued), false, done});
}

// Emits every driving frame whose other camera's frame of that moment is known: the other camera has a
// frame at or after it, or has no more frames.
Result EvidenceWriter::EmitReady(bool flushing)
{
    std::deque<Picture>& driving = m_useFront ? m_front : m_rear;
    std::deque<Picture>* other = m_useFront && m_useRear ? &m_rear : nullptr;
    while (!driving.empty()) {
        Picture& next = driving.front();
        if (next.seconds < m_request.start - 1e-6 || next.seconds >= m_request.end - 1e-6) {
            driving.pop_front();
            continue;
        }
        const Picture* match = nullptr;
        if (other) {
            // Drop the other camera's frames that a later one of its own, still not after this moment, replaces.
            while (other->size() >= 2 && (*other)[1].seconds <= next.seconds + 1e-6)
                other->pop_front();
            const bool known = flushing || (!other->empty() && other->back().seconds >= next.seconds - 1e-6);
            if (!known)
                return Result::Success();
            if (!other->empty())
                match = &other->front();
        }
        if (Result emitted = Emit(next, match); !emitted)
            return emitted;
        driving.pop_front();
    }
    return Result::Success();
}

Result EvidenceWriter::Pump()
{
    PacketPtr packet(av_packet_alloc());
    for (;;) {
        int read = 0;
        {
            Timed timed(m_timings.decode);
            read = av_read_frame(m_input.get(), packet.get());
        }
        if (read < 0)
            break;
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> unref(packet.get(), av_packet_unref);
        if (packet->size == 0)  // the camera's empty chunks keep a stream's timing; they hold no picture
            continue;
        const int stream = packet->stream_index;
        Result done = Result::Success();
        if (stream == m_frontStream && m_useFront)
            done = DecodeVideo(m_frontDecoder.get(), packet.get(), m_input->streams[stream]->time_base, m_front);
        else if (stream == m_rearStream && m_useRear)
            done = DecodeVideo(m_rearDecoder.get(), packet.get(), m_input->streams[stream]->time_base, m_rear);
        else if (stream == m_audioStream)
            done = DecodeAudio(packet.get());
        if (!done)
            return done;
        if (Result emitted = EmitReady(false); !emitted)
            return emitted;
        // Past the end of the range in every stream shown: the rest of the file is not needed.
        const bool frontPast = !m_useFront || (!m_front.empty() && m_front.back().seconds >= m_request.end);
        const bool rearPast = !m_useRear || (!m_rear.empty() && m_rear.back().seconds >= m_request.end);
        const bool audioPast = !m_fifo || m_audioSamplesOut + av_audio_fifo_size(m_fifo.get()) >= m_audioSamplesWanted;
        if (frontPast && rearPast && audioPast)
            break;
    }
    // What the decoders still hold.
    if (m_useFront)
        if (Result done = DecodeVideo(m_frontDecoder.get(), nullptr, m_input->streams[m_frontStream]->time_base, m_front); !done)
            return done;
    if (m_useRear)
        if (Result done = DecodeVideo(m_rearDecoder.get(), nullptr, m_input->streams[m_rearStream]->time_base, m_rear); !done)
            return done;
    if (Result emitted = EmitReady(true); !emitted)
        return emitted;
    return m_audioEncoder ? QueueAudio(true) : Result::Success();
}

// Encodes what the reading thread queues until it is done, then what the encoders still hold.
Result EvidenceWriter::Encode()
{
    Encodable item;
    while (m_queue.Pop(item, m_timings.waitForPictures)) {
        if (item.sound) {
            if (Result encoded = EncodeFrame(m_audioEncoder.get(), m_audioOut, item.frame.get()); !encoded)
                return encoded;
            continue;
        }
        if (Result encoded = EncodeFrame(m_videoEncoder.get(), m_videoOut, item.frame.get()); !encoded)
            return encoded;
        item.frame.reset();  // the picture goes back to the reading thread
        if (m_progress && !m_progress(item.done))
            return Result::Failure("cancelled");
    }
    return Result::Success();
}

Result EvidenceWriter::Write()
{
    if (!(m_request.start >= 0) || !(m_request.end > m_request.start))
        return Result::Failure("the range must start at 0 or later and end after it starts");
    if (PathIsOccupied(m_request.destination))
        return Result::Failure(m_request.destination + " is already there", EEXIST);
    if (Result opened = OpenInput(); !opened)
        return opened;
    // The range ends no later than the recording.
    const double length = m_input->duration > 0 ? static_cast<double>(m_input->duration) / AV_TIME_BASE : 0;
    if (length > 0 && m_request.start >= length)
        return Result::Failure("the range starts after the recording ends");

    // Captions for every tenth of a second of the range, so that the font fits the widest of them.
    std::vector<std::string> lines;
    for (double t = m_request.start; t < m_request.end && (length <= 0 || t < length); t += 0.1)
        lines.push_back(CaptionText(*m_item, t, m_request.caption));
    if (Result opened = m_band.Open(m_geometry.width, m_geometry.bandHeight, lines); !opened)
        return opened;

    StagedFile staged(m_request.destination);
    if (Result opened = staged.Opened(); !opened)
        return opened;
    if (Result opened = OpenOutput(staged.TemporaryPath().string()); !opened)
        return opened;
    Result pumped = Result::Success();
    Result encoded = Result::Success();
    {
        std::thread reader([&] {
            pumped = Pump();
            m_queue.Close(false);
        });
        encoded = Encode();
        m_queue.Close(true);  // a failed or cancelled encoding stops the reading thread at its next picture
        reader.join();
    }
    if (!encoded)
        return encoded;
    if (!pumped)
        return pumped;
    if (m_timings.frames == 0)
        return Result::Failure("no picture of the recording falls in the range");
    if (Result flushed = EncodeFrame(m_videoEncoder.get(), m_videoOut, nullptr); !flushed)
        return flushed;
    if (m_audioEncoder)
        if (Result flushed = EncodeFrame(m_audioEncoder.get(), m_audioOut, nullptr); !flushed)
            return flushed;
    {
        Timed timed(m_timings.encode);
        if (const int error = av_write_trailer(m_output.get()); error < 0)
            return Result::Failure("cannot finish the MP4: " + AvError(error));
    }
    if (const int error = avio_closep(&m_output->pb); error < 0)
        return Result::Failure("cannot write the MP4: " + AvError(error));
    m_timings.width = m_geometry.width;
    m_timings.height = m_geometry.height;
    std::error_code error;
    const auto size = std::filesystem::file_size(staged.TemporaryPath(), error);
    if (error)
        return Result::Failure("cannot read back the MP4", error.value());
    if (Result committed = staged.Commit(static_cast<int64_t>(size), StagedFile::Existing::Keep); !committed)
        return committed;
    return WriteExportManifest(m_request.destination, "evidence video",
                               {{m_request.source, m_request.start, std::min(m_request.end, length > 0 ? length : m_request.end)}});
}

}  // namespace

std::optional<EvidenceLayout> ParseEvidenceLayout(const std::string& text)
{
    if (text == "side")
        return EvidenceLayout::Side;
    if (text == "pip")
        return EvidenceLayout::Pip;
    if (text == "front")
        return EvidenceLayout::Front;
    if (text == "rear")
        return EvidenceLayout::Rear;
    return std::nullopt;
}

Result WriteEvidenceVideo(const EvidenceRequest& request, const EvidenceProgress& progress, EvidenceTimings* timings)
{
    av_log_set_level(AV_LOG_ERROR);
    EvidenceTimings local;
    EvidenceWriter writer(request, progress, timings ? *timings : local);
    return writer.Write();
}
