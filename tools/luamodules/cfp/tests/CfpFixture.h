// A CfpModule over a FakeMdio that the test keeps a hand on, with a sleep
// that records its waits.
#pragma once

#include "cfp/CfpModule.h"
#include "cfp/FakeMdio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

class CfpFixture : public ::testing::Test
{
  protected:
    CfpFixture()
    {
        auto access = std::make_unique<cfp::testing::FakeMdio>();
        fake = access.get();
        module = std::make_unique<cfp::CfpModule>(std::move(access));
        module->SetSleep([this](std::chrono::milliseconds wait) {
            sleeps.push_back(wait);
            sleptAtAccess.push_back(fake->log.size());
        });
    }

    // Lane counts from an NVR read of 0x8009; the log starts empty after it.
    void SetLaneCounts(uint16_t counts)
    {
        fake->registers[0x8009] = counts;
        ASSERT_EQ(module->ReadNvr(), 0);
        fake->log.clear();
    }

    cfp::testing::FakeMdio *fake = nullptr;
    std::unique_ptr<cfp::CfpModule> module;
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<size_t> sleptAtAccess;
};
