/*
 * Parses JSON through nlohmann's SAX events and stores arrays of bytes at one chosen depth as
 * compact binary values. Each event ends in place(), which attaches the new value to the innermost
 * open container, or makes it the root. Bytes of a candidate array bypass that and gather in
 * bytes_ until the array ends or another kind of element arrives. The result may be taken only
 * after the parse has finished.
 */
#include "common/json_byte_arrays.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/json_depth.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// Builds the value from the parser's events. Containers open on a stack of
// pointers into the value being built; an array opened at the packing depth
// collects its bytes apart until an element shows it is no byte array.
class ByteArrayBuilder {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    explicit ByteArrayBuilder(int byte_array_depth) : byte_array_depth_(byte_array_depth) {}

    json take() { return std::move(root_); }

    bool null() { return add(json(nullptr)); }
    bool boolean(bool value) { return add(json(value)); }
    bool number_integer(number_integer_t value) { return add(json(value)); }
    bool number_unsigned(number_unsigned_t value) {
        // A larger number falls through to add(), which unpacks first. With [1,300], the 1 waits
        // in bytes_, then 300 turns it into a number element and is appended after it.
        if (packing_ && value <= 0xFF) {
            bytes_.push_back(static_cast<std::uint8_t>(value));
            return true;
        }
        return add(json(value));
    }
    bool number_float(number_float_t value, const string_t&) { return add(json(value)); }
    bool string(string_t& value) { return add(json(std::move(value))); }
    bool binary(binary_t& value) { return add(json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(json::object(), false); }
    bool key(string_t& name) {
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return close(); }

    bool start_array(std::size_t) {
        // The stack size before opening is the depth of the new array: in {"a":[1,2]} the object
        // opens at 0 and the array at 1.
        const bool pack = static_cast<int>(stack_.size()) == byte_array_depth_;
        return open(json::array(), pack);
    }
    bool end_array() {
        if (packing_) {
            packing_ = false;
            // An empty array stays an array. The exchange leaves bytes_ empty for the next
            // candidate.
            if (!bytes_.empty())
                *stack_.back() = json::binary(std::exchange(bytes_, {}));
        }
        return close();
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        // Error is no json::exception, so it passes the catch around sax_parse unchanged.
        throw Error(error.what());
    }

  private:
    // Anything but a byte ends the packing: the bytes so far become numbers.
    void unpack() {
        if (!packing_)
            return;
        packing_ = false;
        json& array = *stack_.back();
        for (const std::uint8_t byte : bytes_)
            array.push_back(byte);
        bytes_.clear();
        bytes_.shrink_to_fit();
    }

    // Returns the address of the stored value for open() to push. It stays valid although arrays
    // may reallocate, because a parent gains no further element while its child is open.
    json* place(json value) {
        unpack();
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        // A repeated key overwrites the earlier value, so the last one wins.
        if (parent.is_object())
            return &(parent[std::move(key_)] = std::move(value));
        parent.push_back(std::move(value));
        return &parent.back();
    }

    bool add(json value) {
        place(std::move(value));
        return true;
    }

    bool open(json container, bool pack) {
        if (static_cast<int>(stack_.size()) >= max_json_depth)
            throw Error("JSON nested too deeply");
        // place() must run before packing_ changes, since it unpacks the enclosing array while
        // that is still on top of the stack.
        stack_.push_back(place(std::move(container)));
        packing_ = pack;
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    const int byte_array_depth_;
    json root_;
    // The open containers, outermost first, as pointers into root_.
    std::vector<json*> stack_;
    string_t key_;
    // True only while the top of stack_ is an array whose elements so far are all in bytes_.
    bool packing_ = false;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

json parse_untrusted_json_with_byte_arrays(std::string_view text, int byte_array_depth) {
    ByteArrayBuilder builder(byte_array_depth);
    try {
        // The returned flag can be ignored, because parse_error throws instead of returning false.
        json::sax_parse(text, &builder);
    } catch (const json::exception& error) {
        throw Error(error.what());
    }
    return builder.take();
}

json byte_array_as_numbers(const json& binary) {
    json array = json::array();
    // The value must be binary; get_binary throws nlohmann's type error otherwise, not
    // lumora::Error.
    for (const std::uint8_t byte : binary.get_binary())
        array.push_back(byte);
    return array;
}

}  // namespace lumora
