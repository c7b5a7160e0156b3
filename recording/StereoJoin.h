#pragma once

#include "recording/FinishPlan.h"
#include "recording/Marker.h"
#include "recording/WavFile.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

/*  Making the finished files of a take: stereo files joined from the two
    mono halves the recorder wrote, copies in another folder, and the
    markers inside them. All of it runs on the recording's job thread, stops
    when `cancel` is set and leaves the sources alone on any failure. */
namespace halvo
{
/** Joins two mono halves into one stereo file through `out` + ".part",
    checked before it is renamed into place. False with `error` when out was
    not made; then out is untouched. */
bool joinStereo (const std::filesystem::path& left, const std::filesystem::path& right,
                 const std::filesystem::path& out, const std::string& name,
                 const std::vector<Marker>& markers, std::string& error,
                 std::atomic<bool>* cancel, std::atomic<double>* progress);

/** Brings one finished file up to date from its sources, continuing from
    `target.framesDone`. `takeEnded` false is a live copy of a take still
    being recorded: only audio already on disk is read. */
bool updateSaved (SaveTarget& target, const std::vector<Marker>& markers, bool takeEnded,
                  std::string& error, std::atomic<bool>* cancel);

/** Finishes a take folder after the fact: joins the pairs its tracks index
    lists, removes the joined halves, and reports what could not be made. */
void joinStereoRecording (const std::filesystem::path& folder, const std::vector<Marker>& markers,
                          std::string& error, std::atomic<bool>* cancel, std::atomic<double>* progress);
/** Makes the folder's tracks index name only files that are there: a
    stereo file that was never made is listed as the two halves its audio is
    kept in (as "L" and "R" lines into ".parts", which a later finish joins),
    and a file that is not there at all is left out. No index, no change. */
void listOnlyFilesOnDisk (const std::filesystem::path& folder);
} // namespace halvo
