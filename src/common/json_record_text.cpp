#include "common/json_record_text.hpp"

#include <algorithm>
#include <vector>

#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "common/json_record_wording.hpp"

namespace lumora::json_record {
namespace {

using Event = nlohmann::json::parse_event_t;

// Follows the parser through the containers it opens, knowing the shape each one should
// have, and refuses a record's field seen twice in one object.
class ShapeWalk {
  public:
    explicit ShapeWalk(const Shape* root) : root_(root) {}

    void on(Event event, const nlohmann::json& parsed) {
        switch (event) {
            case Event::object_start:
                open(next_value_shape(), /*is_object=*/true);
                break;
            case Event::array_start:
                open(next_value_shape(), /*is_object=*/false);
                break;
            case Event::object_end:
            case Event::array_end:
                open_.pop_back();
                break;
            case Event::key:
                member_key(parsed.get_ref<const std::string&>());
                break;
            case Event::value:
                next_value_shape();
                break;
        }
    }

  private:
    struct Container {
        // The record this container holds, or the list it is; nullptr: unchecked.
        const Shape* shape;
        bool is_object;
        // Objects: the record's fields seen so far, and the shape of the member being read.
        std::vector<bool> seen;
        const Shape* member = nullptr;
        // Arrays: the position of the next element.
        std::size_t position = 0;
    };

    void open(const Shape* shape, bool is_object) {
        const bool applies =
            shape != nullptr && (is_object ? shape->kind == Shape::Kind::record
                                           : shape->kind == Shape::Kind::list || shape->array_form);
        Container container{applies ? shape : nullptr, is_object, {}};
        if (container.shape != nullptr && is_object)
            container.seen.resize(shape->fields.size());
        open_.push_back(std::move(container));
    }

    void member_key(const std::string& key) {
        Container& object = open_.back();
        object.member = nullptr;
        if (object.shape == nullptr)
            return;
        const auto fields = object.shape->fields;
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const ShapeField& f) { return f.name == key; });
        if (field == fields.end())
            return;
        const auto index = static_cast<std::size_t>(field - fields.begin());
        if (object.seen[index])
            refuse_duplicate(key);
        object.seen[index] = true;
        object.member = field->shape;
    }

    // The shape the value now starting should have; moves an array to its next element.
    const Shape* next_value_shape() {
        if (open_.empty())
            return root_;
        Container& parent = open_.back();
        if (parent.is_object)
            return parent.member;
        const std::size_t position = parent.position++;
        if (parent.shape == nullptr)
            return nullptr;
        if (parent.shape->kind == Shape::Kind::list)
            return parent.shape->element;
        return position < parent.shape->fields.size() ? parent.shape->fields[position].shape
                                                      : nullptr;
    }

    const Shape* root_;
    std::vector<Container> open_;
};

}  // namespace

nlohmann::json parse_text(std::string_view text, const Shape* shape) {
    ShapeWalk walk(shape);
    const auto follow = [&walk](int depth, Event event, nlohmann::json& parsed) {
        refuse_deep_json(depth, event);
        walk.on(event, parsed);
        return true;
    };
    try {
        return nlohmann::json::parse(text, follow);
    } catch (const nlohmann::json::exception& error) {
        throw Error(error.what());
    }
}

}  // namespace lumora::json_record
