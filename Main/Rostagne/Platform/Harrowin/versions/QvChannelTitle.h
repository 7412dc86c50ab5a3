// Display titles of channels and the channel look-up by numbers, over the
// composition records.
#pragma once

#include "QvCmRecords.h"

#include <functional>
#include <string>

// The module text of a module name (version database entry (name, "INFO",
// text 2)); null when the database has none.
using QvModuleTextLookup = std::function<const char *(const char *moduleName)>;

// The database lookup of the process (CQvVerDB::GetInstance()).
QvModuleTextLookup QvDefaultModuleTextLookup();

// Slot text of a slot: "%d" of its number, or "%d,%d" of the two slot
// positions when its unit lists the record at two neighbouring positions.
std::string QvSlotText(const QVSLOTINFO *slot);

// Title of a channel from up to three parts joined by one blank:
//   location "unit:slot:channel" ("unit:[slot]:channel" for a slot text of
//   three characters or more), when withLocation;
//   the module name of the channel's record, else of its slot's;
//   the module text, or `unknownText` when the database has none, when
//   withText (an empty part when there is no module record).
// A null channel gives an empty title.
std::string QvChannelTitle(const QVCHANNELINFO *channel, bool withLocation, bool withText,
                           const QvModuleTextLookup &moduleText, const std::string &unknownText = "Unknown");

// The handle of the channel with these numbers; null when there is none.
HQVCHANNEL QvFindChannelHandle(const QVCOMPOSITEINFO *composition, uint32_t unitId, uint32_t slotId,
                               uint32_t channelId);
