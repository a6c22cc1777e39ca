// Test helper that collects what the block library prints through pqpr while some work runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Collects what the block library prints through pqpr while `work` runs.
template <typename Work>
std::string capturePqpr(Work&& work) {
    testing::internal::CaptureStdout();
    work();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
