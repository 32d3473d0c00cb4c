#pragma once

#include "maze/progress.h"
#include "platform/console.h"

enum class DialogueText {
  WidthPrompt,
  HeightPrompt,
  SizeRule,
  RepeatQuestion,
  StartOverQuestion,
  OutOfMemory,
  DiskShort,
};

// Takes a dialogue text and an encoding; returns the text's bytes in that encoding.
const char* dialogueText(DialogueText text, ConsoleEncoding encoding);

// Takes a dialogue text; writes it to the console in the console's encoding.
void writeDialogueText(DialogueText text);

// Takes a stage of a pass other than Done and an encoding; returns the stage's name on the
// progress line, in the dialogue's language, in that encoding.
const char* stageName(Stage stage, ConsoleEncoding encoding);
