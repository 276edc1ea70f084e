// A small file system mounted on a folder for the life of a test, to run a disk full or one that
// the system made read-only: a tmpfs of the size given, which only its owner may enter.
// Mounting needs the right to (root); where it is refused the test skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class ScopedSmallDisk {
public:
    ScopedSmallDisk(std::string folder, const std::string& size) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + size + ",mode=0700";
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScopedSmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    ScopedSmallDisk(const ScopedSmallDisk&) = delete;
    ScopedSmallDisk& operator=(const ScopedSmallDisk&) = delete;
    bool Mounted() const { return mounted_; }

    // Mounts it again for reading only, as the system does after it found errors on a disk.
    bool MakeReadOnly() const {
        return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills it up with the file `name` in it, until no byte more fits.
    void Fill(const std::string& name = "filler") const {
        const int fd = ::open((folder_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const std::vector<char> block(4096);
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        for (char byte = 0; fd >= 0 && ::write(fd, &byte, 1) == 1;) {
        }
        if (fd >= 0) ::close(fd);
    }

private:
    std::string folder_;
    bool mounted_ = false;
};
