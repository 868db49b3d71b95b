// What the item shows, held to the truth: a cold full paint of the same state on a fresh phone,
// and the ink of every text of that paint, apart from every other text and picture.
#pragma once

#include "support/sim_session.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kavri::walk {

// The item window's pixels on the screen.
sim::Picture itemPicture(test::SimSession& session);

// Where two pictures first differ and how many pixels do; nullopt when they are the same.
std::optional<std::string> pictureDifference(const sim::Picture& shown, const sim::Picture& cold);

struct ColdPaint {
    sim::Picture picture;
    nlohmann::json ops; // the draw operations of the full paint
};

// Which clock, operator and level the cold phone has: those the item last showed, or the
// walked phone's own now.
enum class Status { Shown, Now };

// A fresh phone with a copy of the walked phone's device, its screen and locale, the status
// asked for, and the item's settings, modes, labels, size and selection; the whole item erased
// and painted once.
ColdPaint coldPaint(test::SimSession& walked, Status status = Status::Shown);

// Texts whose ink meets the ink of another text, or a picture, in a paint's operations; each
// fault as one sentence. Ink is drawn text by text with the phone's text renderer, clipped as
// the paint clips it; a picture's ink is its pixels but the transparent key, loaded again from
// its source on the session's phone.
std::vector<std::string> inkCollisions(const nlohmann::json& ops, const sim::Picture& area,
                                       test::SimSession& session);

} // namespace kavri::walk
