// The entry that kavri-sim looks up when it opens this module for play.
#include "play.h"

#include <ostream>

extern "C" int kavriRunPlay(const kavri::app::PlayRequest& request, std::ostream& output,
                            std::ostream& errors) {
    return kavri::app::runPlay(request, output, errors);
}
