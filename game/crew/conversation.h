// The player's conversation state as the world asks for it.
#pragma once

#include <cstdint>

// 1 when the player cannot start a conversation.
std::int32_t IsPlayerBusy();

struct ConversationBlock;

// Opens one side of a conversation with `partner`; `turn` 1 for the side that speaks first.
void StartConversation(ConversationBlock& block, std::int32_t partner, std::int32_t turn,
                       std::int32_t ownIndex);
// Says the block's Sentence.
std::int32_t SaySentence(ConversationBlock& block);
// Asks both sides to end the conversation.
void FinishConversation(ConversationBlock& block);
// Fills the block's Sentence with a crew member's own line: 1 when there was one.
std::int32_t ChooseLine(ConversationBlock& block, std::int32_t opening);
