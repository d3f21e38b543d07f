/*
 * Builds the list of rows in two passes: the tracks are first gathered into groups in order of
 * appearance, then each group is written out, a named one led by a heading row.
 */
#include "SyncTrackRows.h"

#include "demo/OmzSyncTrack.h"

std::vector<SyncTrackRow> SyncTrackRows(const EditorDocument& doc)
{
    struct Group {
        std::string name;
        std::vector<int> tracks;
    };
    std::vector<Group> groups; // "" holds ungrouped tracks one by one, in order
    for (int i = 0, n = doc.SyncTrackCount(); i < n; ++i) {
        const std::string group = OMZ_SyncTrackGroup(doc.ObjectName(ObjectRef::SyncTrack(i)));
        Group* found = nullptr;
        // Ungrouped tracks skip the search, so each gets an entry of its own and keeps its place
        // among the groups.
        if (!group.empty())
            for (Group& g : groups)
                if (g.name == group)
                    found = &g;
        if (!found) {
            groups.push_back(Group{group, {}});
            found = &groups.back();
        }
        found->tracks.push_back(i);
    }
    std::vector<SyncTrackRow> rows;
    for (const Group& g : groups) {
        if (!g.name.empty())
            rows.push_back(SyncTrackRow{ObjectRef(), -1, g.name, "group:" + g.name});
        for (int i : g.tracks) {
            const ObjectRef ref = ObjectRef::SyncTrack(i);
            const std::string name = doc.ObjectName(ref);
            // Drops the group and its colon: for "camera:x" the cut is at 6 + 1 = 7, leaving "x".
            const std::string label = g.name.empty() ? name : "    " + name.substr(g.name.size() + 1);
            rows.push_back(SyncTrackRow{ref, EditorDocument::kSyncValueProp, label, "track:" + name});
        }
    }
    return rows;
}
