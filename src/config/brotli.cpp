/*
 * Inflates a brotli stream held in memory by running the streaming decoder in steps of up to 16
 * KiB and collecting the pieces in a string. The input must be exactly one stream: if it ends
 * early or has bytes left over, the call throws and the output so far is dropped.
 */
#include "config/brotli.hpp"

#include <brotli/decode.h>

#include <memory>

#include "common/error.hpp"

namespace lumora {
namespace {

// Frees the decoder on every way out, including the throws in the loop.
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::string brotli_decompress(std::span<const std::uint8_t> compressed) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        throw Error("brotli: cannot create a decoder");
    }
    std::string out;
    std::size_t available_in = compressed.size();
    const std::uint8_t* next_in = compressed.data();
    for (;;) {
        std::uint8_t chunk[16384];
        // The output window is renewed each round, while next_in and available_in stay outside the
        // loop because the decoder advances them.
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        // Appended before the result is looked at, since the call that reports success can also
        // deliver the last bytes. available_out is the unused rest: 6384 left means 10000 bytes
        // written.
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0) {
                    throw Error("brotli: data after the end of the stream");
                }
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            // The first call already had the whole input, so a request for more means that the
            // stream was cut short.
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                throw Error("brotli: truncated stream");
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                throw Error(std::string("brotli: ") +
                            BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
        }
    }
}

}  // namespace lumora
