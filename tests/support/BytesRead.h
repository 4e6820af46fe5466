#pragma once

#include <fstream>
#include <string>

// A counter of /proc/self/io ("rchar:", "syscr:"), or -1.
inline long long ProcessIoCounter(const std::string& name)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == name)
            return value;
    return -1;
}

// Bytes this process has read through system calls so far (rchar of /proc/self/io), or -1.
inline long long BytesReadSoFar()
{
    return ProcessIoCounter("rchar:");
}

// Read system calls this process has made so far (syscr of /proc/self/io), or -1. Reading the counters
// itself is one such call.
inline long long ReadCallsSoFar()
{
    return ProcessIoCounter("syscr:");
}
