/*
 * Finds the files a demo names and rewrites those names when the document moves to another folder.
 * List pairs each name with the property it came from, and both Rebase and CopyBeside store new
 * names through that property. Rebase leaves the files where they are and changes the relative
 * names; CopyBeside copies the files next to the new document first. Paths are worked out as text,
 * so symbolic links are not followed in doing so.
 */
#include "DocumentAssets.h"

#include <cstring>
#include <fstream>
#include <map>
#include <filesystem>

#include "anim/OmzPropId.h"
#include "anim/OmzPropString.h"
#include "demo/OmzDemo.h"
#include "demo/OmzMusic.h"
#include "layers/OmzLayerEffect.h"
#include "object3d/OmzResObject3D.h"
#include "resources/OmzResPicture.h"
#include "resources/OmzResource.h"

namespace fs = std::filesystem;

namespace DocumentAssets {

std::vector<DocumentAsset> List(COmzDemo& demo)
{
    std::vector<DocumentAsset> assets;
    auto add = [&assets](const char* kind, const COmzModifiable* object, COmzPropString* property) {
        // Empty names are left out, so callers can take each entry as naming a file.
        if (property && !property->GetValue().empty())
            assets.push_back(DocumentAsset{kind, object->GetName(), property, property->GetValue()});
    };
    COmzMusic* music = demo.GetMusic();
    add("music", music, music->GetFilenameProp());
    for (COmzResource* resource : demo.GetResources()) {
        if (auto* picture = dynamic_cast<COmzResPicture*>(resource))
            add("picture", resource, picture->GetFilenameProperty());
        else if (auto* object = dynamic_cast<COmzResObject3D*>(resource))
            add("3D object", resource, object->GetFilenameProperty());
    }
    for (COmzLayer* layer : demo.GetLayers())
        if (auto* effect = dynamic_cast<COmzLayerEffect*>(layer))
            add("effect", layer, effect->GetFileProperty());
    return assets;
}

std::string Resolve(const std::string& name, const std::string& folder)
{
    const fs::path path(name);
    // An absolute name ignores the folder; "../a/sky.jpg" in /d/demo becomes /d/a/sky.jpg.
    return (path.is_absolute() ? path : fs::path(folder) / path).lexically_normal().string();
}

std::string CopyName(const std::string& name, const std::string& folder)
{
    const fs::path relative = fs::path(Resolve(name, folder)).lexically_relative(fs::path(folder).lexically_normal());
    fs::path place;
    bool leading = true;
    for (const fs::path& part : relative) {
        // Only the ".." parts at the front are replaced, which keeps the copy below the target
        // folder: from /a/demo, "../pics/sky.jpg" becomes "parent/pics/sky.jpg".
        leading = leading && part == "..";
        place /= leading ? fs::path("parent") : part;
    }
    return place.generic_string();
}

void Rebase(COmzDemo& demo, const std::string& fromFolder, const std::string& toFolder)
{
    const fs::path to = fs::path(toFolder).lexically_normal();
    for (DocumentAsset& asset : List(demo)) {
        if (fs::path(asset.name).is_absolute())
            continue;
        const fs::path file(Resolve(asset.name, fromFolder));
        // Moving from /a/demo to /a/out turns "pictures/sky.jpg" into "../demo/pictures/sky.jpg".
        asset.property->SetValue(file.lexically_relative(to).generic_string());
    }
}

namespace {

bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code failure;
    // A failed file_size returns the largest value, which differs from a real size. If both calls
    // fail the values match, and only the error code tells.
    if (fs::file_size(a, failure) != fs::file_size(b, failure) || failure)
        return false;
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    char x[65536], y[65536];
    while (left && right) {
        left.read(x, sizeof x);
        right.read(y, sizeof y);
        // The last block is usually short, so only the bytes actually read are compared: 100000
        // bytes arrive as 65536 and then 34464.
        if (left.gcount() != right.gcount() || std::memcmp(x, y, size_t(left.gcount())) != 0)
            return false;
    }
    return !left.bad() && !right.bad();
}

} // namespace

bool CopyBeside(COmzDemo& demo, const std::string& documentName, const std::string& fromFolder,
                const std::string& toFolder, std::string& error)
{
    struct Planned {
        DocumentAsset asset;
        fs::path from, to;
        std::string newName;
    };
    // All assets are checked and planned before the first copy, so a missing file or a name clash
    // stops the save with nothing written.
    std::vector<Planned> plan;
    std::map<fs::path, fs::path> sourceOf; // destination -> source
    for (const DocumentAsset& asset : List(demo)) {
        const std::string where = documentName + ": " + asset.kind + " \"" + asset.object + "\": " + asset.name;
        const fs::path from(Resolve(asset.name, fromFolder));
        std::error_code failure;
        if (!fs::is_regular_file(from, failure)) {
            error = where + ": file not found";
            return false;
        }
        const std::string newName = CopyName(asset.name, fromFolder);
        const fs::path to = (fs::path(toFolder) / newName).lexically_normal();
        // emplace keeps an existing entry. The same source named twice passes, but "../sky.jpg"
        // and "parent/sky.jpg" both lead to parent/sky.jpg and are refused when their sources
        // differ.
        auto [placed, added] = sourceOf.emplace(to, from);
        if (!added && placed->second != from) {
            error = where + ": would be copied over " + placed->second.string() + " at " + newName +
                    ": rename one of them";
            return false;
        }
        plan.push_back(Planned{asset, from, to, newName});
    }
    for (const Planned& step : plan) {
        const std::string where =
            documentName + ": " + step.asset.kind + " \"" + step.asset.object + "\": " + step.asset.name;
        std::error_code failure;
        if (fs::exists(step.to, failure)) {
            // Covers saving into the same folder, where source and destination are one file, and a
            // copy made earlier, even by this loop. Other existing files are never overwritten.
            if (fs::equivalent(step.from, step.to, failure) || SameBytes(step.from, step.to))
                continue;
            error =
                where + ": " + step.to.string() + " already exists with other contents: remove it or save elsewhere";
            return false;
        }
        // The error code is tested instead of the return value, which is also false when the
        // folder already exists.
        fs::create_directories(step.to.parent_path(), failure);
        if (!failure)
            fs::copy_file(step.from, step.to, failure);
        if (failure) {
            error = where + ": cannot copy to " + step.to.string() + ": " + failure.message();
            return false;
        }
    }
    // Names change only after every copy has succeeded, so on failure the demo keeps its old ones,
    // though files already copied remain.
    for (const Planned& step : plan)
        step.asset.property->SetValue(step.newName);
    return true;
}

} // namespace DocumentAssets
