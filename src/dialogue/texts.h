#pragma once

#include "platform/console_encoding.h"

enum class DialogueText {
  WidthPrompt,
  HeightPrompt,
  SizeRule,
  RepeatQuestion,
  StartOverQuestion,
  OutOfMemory,
};

// Takes a dialogue text and an encoding; returns the text's bytes in that encoding.
const char* dialogueText(DialogueText text, ConsoleEncoding encoding);

// Takes a dialogue text; writes it to the console in the console's encoding.
void writeDialogueText(DialogueText text);
