{ Word statistics: counts the words of a text file.
  Compiles with Free Pascal and Delphi. }
program WordStats;

{$mode objfpc}{$H+}
{$IFDEF WINDOWS}{$APPTYPE CONSOLE}{$ENDIF}

uses
  SysUtils, Classes;

const
  MaxWords = 1000;
  Mask = $FF;
  Octal = &17;
  Bits = %1010;
  Ratio = 2.5E-1;
  CRLF = #13#10;
  Tab = #$09;

type
  TWordCount = record
    Word: string;
    Count: Integer;
  end;
  TWordList = array[1..MaxWords] of TWordCount;

var
  List: TWordList;
  Used: Integer = 0;
  Ok: Boolean;

(* Finds a word in the list; returns 0 when it is absent. *)
function FindWord(const W: string): Integer;
var
  I: Integer;
begin
  Result := 0;
  for I := 1 to Used do
    if SameText(List[I].Word, W) then
      Exit(I);
end;

procedure AddWord(const W: string);
var
  Index: Integer;
begin
  Index := FindWord(W);
  if Index = 0 then
  begin
    Inc(Used);
    List[Used].Word := W;
    List[Used].Count := 1;
  end
  else
    Inc(List[Index].Count); // already there
end;

var
  Lines: TStringList;
  S: string;
  J: Integer;
begin
  Lines := TStringList.Create;
  try
    Lines.LoadFromFile(ParamStr(1));
    for S in Lines do
      AddWord(Trim(S));
    for J := 1 to Used do
      WriteLn(Format('%-20s %5d', [List[J].Word, List[J].Count]), Tab, 'it''s');
    Ok := (Used > 0) and not (Used > MaxWords);
    Write('done', CRLF, Mask div Bits, ' ', Ratio:0:2, Octal mod 3);
  finally
    Lines.Free;
  end;
end.
