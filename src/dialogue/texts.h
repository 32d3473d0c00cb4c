#pragma once

#include "maze/progress.h"
#include "pass/pass_files.h"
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

// Takes why a pass's files did not come out and whether it is to be named; writes it to the error
// stream: in the dialogue "Can not Open " or "Can not Write ", and for a size given on the command
// line one line in the GNU form that names the file and the reason.
void writeFileFault(const FileFault& fault, bool named);
