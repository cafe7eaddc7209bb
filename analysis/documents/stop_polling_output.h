// SPDX-License-Identifier: GPL-3.0-or-later
// An output stream in front of a result file that asks, every few dozen kilobytes, whether the
// run was asked to stop, and then ends the document's writing at once by throwing
// sDocumentStopped: a document of a million atoms takes a while to format, and a stopped run's
// files are abandoned anyway.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <streambuf>
#include <utility>

// Thrown through a document's writer once its output saw the stop request; on purpose no
// std::exception, so that no writer's handler of errors mistakes it for one.
struct sDocumentStopped { };

class cStopPollingOutput {
public:
    cStopPollingOutput(std::ostream& target, std::function<bool()> stopRequested)
        : buffer(target, std::move(stopRequested))
        , output(&buffer)
    {
        // The stream rethrows what its buffer throws rather than only turning bad.
        output.exceptions(std::ios::badbit);
    }
    cStopPollingOutput(const cStopPollingOutput&) = delete;
    cStopPollingOutput& operator=(const cStopPollingOutput&) = delete;

    std::ostream& stream() { return output; }

    // Hands what is buffered to the target; throws sDocumentStopped when the stop request came.
    void finish() { output.flush(); }

private:
    class cBuffer : public std::streambuf {
    public:
        cBuffer(std::ostream& target, std::function<bool()> stopRequested)
            : target(target)
            , stopRequested(std::move(stopRequested))
        {
            setp(bytes.data(), bytes.data() + bytes.size());
        }

    protected:
        int_type overflow(int_type c) override
        {
            handOver();
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                *pptr() = traits_type::to_char_type(c);
                pbump(1);
            }
            return traits_type::not_eof(c);
        }
        int sync() override
        {
            handOver();
            target.flush();
            return 0;
        }

    private:
        // A write the target refuses (a full disk) shows in the target's stream, which the
        // file's commit checks, as without this buffer.
        // Once stopped, what a writer still hands over while the exception unwinds it (a
        // destructor closing an element) is dropped rather than thrown a second time.
        void handOver()
        {
            if (!stopped && stopRequested && stopRequested()) {
                stopped = true;
                setp(bytes.data(), bytes.data() + bytes.size());
                throw sDocumentStopped();
            }
            if (!stopped)
                target.write(pbase(), pptr() - pbase());
            setp(bytes.data(), bytes.data() + bytes.size());
        }

        std::ostream& target;
        std::function<bool()> stopRequested;
        bool stopped = false;
        std::array<char, 1 << 16> bytes {};
    };

    cBuffer buffer;
    std::ostream output;
};
