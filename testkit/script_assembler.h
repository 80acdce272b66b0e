// The script assembler: turns the readable form of a story's scripts into SCRIPT.OUT, the lines
// of SCRIPT.DAT and a map of script names to numbers, so that tests and the demo story are
// written as text. It writes the bytes the script machine reads, name by name; it adds no
// precedence, no checks of meaning and no optimisation.
//
//     script opening on global when EV_GAME_START runs 1 armed
//       cond always
//       setglobal 3, int 7
//       if global 3 == int 7
//         setflag int 2
//       end
//     end
//     routine leisure 0 idle
//       halt
//     end
//
// A script block: `script NAME [NUMBER] on TRIGGER [INDEX] when EVENT [repeat] [runs N]
// [armed] [running] [hasrun]`, then `cond EXPR` (or `cond always`), the body and `end`, which
// writes a finishing command 41 after the body.
// Triggers: item, character, location, object, group, global, station, duty, leisure. A
// routine block: `routine duty|leisure POSITION [NAME]`, its body and `end`; routines are
// numbered so that the loader puts routine n at list position n.
//
// Expressions are terms and operators (+ - * / and or > >= < <= == !=) in the order written,
// evaluated from the right; ( ) gives a parenthesised term. Terms: a number or `int N`, `text
// "..."`, `time N`, `byte N`, `word N`, `char N`, `kind N`, `loc N`, `verb N`, `inst N`,
// `global N`, `global N [EXPR]`, `param N`, `named CODE` (44..66), true, false, player,
// owner, device, worldvalue, clock, `member GROUP [EXPR]`, station, playerdeck, firstrun,
// leisurepick, `code N` (a bare term code), and the query functions by name with their
// operands in parentheses: armed(N), groupmember(..), fact(..), where(E), has(..), at(..),
// near(..), runsused(..), random(E), knows(..), prop(E, P [, E]), none11(..), none12(..),
// askind(E), aschar(E), asloc(E), pick(..), globalat(..), teamkind(..), team(E), cells(E),
// deckkind(..), groupin(..), sequence(..), deck(E), gaveup(E), owntime(E).
//
// Commands, one a line, operands separated by commas; an argument list takes every operand
// left. Structured forms: `if EXPR` / `else` / `end`, `until EXPR` / `end` (a loop that leaves
// when the condition is exactly true, one pass a frame), `for global|param N = EXPR to EXPR` /
// `end`, `goto LABEL`, and `LABEL:`. `bytes N ...` writes raw bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kalv::testkit {

struct AssembledScripts {
    std::vector<std::uint8_t> scriptOut; // SCRIPT.OUT
    std::vector<std::uint8_t> scriptDat; // SCRIPT.DAT lines, written as templates (phrase_writer.h)
    std::map<std::string, std::int32_t> numbers;
    // Empty when the assembly succeeded; else the source line and the message.
    std::string error;
    std::int32_t errorLine = 0;
    // Where each script's header lies in SCRIPT.OUT (0 none).
    std::uint32_t HeaderOf(const std::string& name) const;
};

AssembledScripts AssembleScripts(const std::string& source);

} // namespace kalv::testkit
