#include "quillmoth/share_still/share_still.hpp"

#include "quillmoth/desktop/command_error.hpp"

namespace quillmoth::share_still {

Json publish_local_share_still(const PublishLocalStill& /*request*/) {
    throw CommandError("Publishing a still of a local sketch is not available yet.");
}

}  // namespace quillmoth::share_still
