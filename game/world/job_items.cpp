// The machines' job items put down in the job's room and taken away again.
#include "world/job_items.h"

#include <optional>

#include "core/output_stream.h"
#include "world/items.h"
#include "world/jobs.h"
#include "world/route_data.h"

namespace {

// The job's item, or null for a job without one.
ItemInstance* JobItem(std::int32_t job) {
    if (job < 0 || job > kLastItemJob) return nullptr;
    return Instance(kFirstJobItem + job);
}

// An item lies nowhere while its holder's cell byte is 255 (a character's number never is).
bool LiesNowhere(const ItemInstance& item) {
    return !item.Held() && (item.Holder() & 0xFF) == (kUnusedFloor & 0xFF);
}

} // namespace

void PlaceJobItem(std::int32_t job) {
    ItemInstance* item = JobItem(job);
    if (item == nullptr || !LiesNowhere(*item)) return;
    // The job's route place and deck: the first point of its list, read anew from the table.
    const std::optional<JobPoint> point = GetJobPoint(job, 0);
    const std::optional<RoutePlace> place =
        point ? GetPlaceRecord(point->deck, point->place) : std::nullopt;
    if (!place) {
        if (cerr) {
            *cerr << "PlaceJobItem : job " << job
                  << " has no place in the job table or the route network: its item stays away\n";
        }
        return;
    }
    MoveItemInstance(kFirstJobItem + job, place->key, point->deck, 1, item->X(), item->Y());
}

void RemoveJobItem(std::int32_t job) {
    ItemInstance* item = JobItem(job);
    if (item == nullptr || LiesNowhere(*item)) return;
    MoveItemInstance(kFirstJobItem + job, kUnusedFloor & 0xFF, kUnusedFloor >> 8, 1, item->X(),
                     item->Y());
}
