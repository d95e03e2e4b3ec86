/*
 * Keeps one checkpoint per scene and, at each program start, chooses the latest one before the
 * target whose recorded input matches the queue's. The run then takes it at its scene. If the run
 * comes past its frame first, the store is marked missed, and before() offers nothing until
 * trust() clears that.
 */
#include "host/core/play/checkpoint_store.hpp"

#include <algorithm>

namespace host {

void CheckpointStore::store(std::shared_ptr<const Checkpoint> checkpoint) {
    // kept_ is not in frame order: a replaced checkpoint keeps its place, and a new scene's goes
    // to the end.
    const auto same_scene = [&](const std::shared_ptr<const Checkpoint>& kept) { return kept->scene == checkpoint->scene; };
    if (const auto kept = std::find_if(kept_.begin(), kept_.end(), same_scene); kept != kept_.end()) {
        *kept = std::move(checkpoint);
    } else {
        kept_.push_back(std::move(checkpoint));
    }
}

std::shared_ptr<const Checkpoint> CheckpointStore::before(std::uint64_t target, const InputQueue& input) const {
    // After a miss, no checkpoint is offered, so the run goes from program start.
    if (missed_) return nullptr;
    std::shared_ptr<const Checkpoint> found;
    for (const std::shared_ptr<const Checkpoint>& checkpoint : kept_) {
        // Only frames strictly before `target` count. On equal frames, the one earlier in kept_
        // stays.
        if (checkpoint->frame < target && (!found || checkpoint->frame > found->frame) &&
            input.same_up_to(checkpoint->frame, checkpoint->input)) {
            found = checkpoint;
        }
    }
    return found;
}

void CheckpointStore::program_starts(std::optional<std::uint64_t> target, const InputQueue& input) {
    chosen_ = target ? before(*target, input) : nullptr;
}

std::shared_ptr<const Checkpoint> CheckpointStore::take(char scene) {
    // The chosen checkpoint is moved out, so only the first call for its scene gets it.
    if (!chosen_ || chosen_->scene != scene) return nullptr;
    ++restored_;
    return std::move(chosen_);
}

bool CheckpointStore::missed(std::uint64_t frame) {
    // A chosen checkpoint at frame 500 seen at frame 501, with its scene not yet begun, is missed.
    if (!chosen_ || frame <= chosen_->frame) return false;
    chosen_.reset();
    missed_ = true;
    return true;
}

}  // namespace host
