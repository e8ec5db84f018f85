// The help window (F1): the 24 topics of the help index CalvoHLP.DAT, and the full help text
// CalvoHLP.TXT shown in the viewer at a topic's page.
#pragma once

#include <cstdint>
#include <string>

#include "BrowserState.h"

constexpr int HelpTopicCount = 24;

struct HelpTopic {
    std::uint8_t Page = 0;            // the help text's viewer page that explains the topic
    std::uint8_t Column = 0, Row = 0; // screen position of the label
    BoundedString<8> Label;
    BoundedString<30> Description;
};
extern HelpTopic HelpTopics[HelpTopicCount + 1];  // 1-based
extern int HelpSelection;      // the highlighted topic
extern int HelpPrevious;       // the topic highlighted before the last key

// The index file and the help text in HomeDir.
std::string HelpIndexPath();
std::string HelpTextPath();

// The topic that a key moves the highlight to from `topic`: Up and Down wrap round the 24,
// Left and Right go 12 places to the other column. Other codes leave it.
int HelpTopicAfterKey(int topic, char code);

// F1 in either pane. Leaves the text window that was current on entry.
void HelpWindow();
// The viewer on the help text at `page`.
void ShowHelpPage(std::int16_t page);
