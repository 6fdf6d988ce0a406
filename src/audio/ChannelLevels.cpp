#include "ChannelLevels.h"

#include <cmath>

double LevelToDb(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }

// Not measured yet: the streaming meter follows.
bool MeasureChannelLevels(const std::string&, std::vector<SChannelLevel>& levels,
                          const std::function<bool(uint64_t, uint64_t)>&, std::string& reason)
{
    levels.clear();
    reason = "levels not measured";
    return false;
}
