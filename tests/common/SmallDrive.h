#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support
{
/** A real drive that fills: a memory file system of `bytes` mounted on a
    folder of the test's own, unmounted (and the folder removed) when the
    object goes. Mounting needs the right to mount; `mounted()` says whether
    the machine gave it. */
class SmallDrive
{
public:
    explicit SmallDrive (std::size_t bytes)
    {
        char pattern[] = "/tmp/pondera-small-drive-XXXXXX";
        if (::mkdtemp (pattern) == nullptr)
            return;
        folder = pattern;
        const auto options = "size=" + std::to_string (bytes) + ",mode=0700";
        ok = ::mount ("pondera-small-drive", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (! ok)
            why = std::string ("mount: ") + std::strerror (errno);
    }

    ~SmallDrive()
    {
        if (ok)
            ::umount2 (folder.c_str(), MNT_DETACH);
        if (! folder.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all (folder, ec);
        }
    }

    SmallDrive (const SmallDrive&) = delete;
    SmallDrive& operator= (const SmallDrive&) = delete;

    bool mounted() const noexcept { return ok; }

    /** From now on nothing on the drive can be written, moved or removed. */
    bool makeReadOnly()
    {
        return ok && ::mount ("pondera-small-drive", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    const std::filesystem::path& path() const noexcept { return folder; }
    std::string why;

private:
    std::filesystem::path folder;
    bool ok = false;
};
} // namespace testing_support
