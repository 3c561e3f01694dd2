// The caller as the board describes him, and the session clock.
#pragma once
#include <cstdint>
#include <string>

namespace door {

struct CallerRecord {
  std::string callerName;
  std::string firstName;
  std::string lastName;
  int32_t connectSpeed = 0;  // 1 marks a local session (IsLocalSession)
  int16_t comPort = 0;
  std::string comName;
  int16_t dataBits = 0;
  int16_t graphics = 0;  // 0 plain, 1 ANSI, 2 AVT (status line only)
  int16_t timeAllowed = 0;
  int sessionDeadline = 0;  // minute of the day, 0-1439
  int minutesLeft = 0;
  std::string startTime;  // "hh:mm"
  int16_t nodeNumber = 0;

  // Board switches: -1 on, 0 off.
  int16_t displayFlag = 0;
  int16_t printerFlag = 0;
  int16_t pageBell = 0;
  int16_t callerAlarm = 0;
  int16_t sysopNext = 0;
  int16_t exitAfterCall = 0;

  int16_t security = 0;
  int16_t timesOn = 0;
  int16_t upFiles = 0;
  int16_t downFiles = 0;
  double downBytes = 0;
  double byteLimit = 0;
  double upBytes = 0;
  double bytesLeft = 0;

  // Fixed-width texts, blank-padded to their widths (FixedText).
  std::string city;        // 24
  std::string password;    // 12
  std::string dataPhone;   // 13
  std::string homePhone;   // 13
  std::string lastDateOn;  // 20
  std::string lastTimeOn;  // 5
  std::string expDate;     // 20
  std::string expertFlag;  // 1

  // Carried: read from the drop file and written back, nothing else.
  int16_t carriedNumber1 = 0;
  int16_t carriedNumber2 = 0;
  int16_t carriedNumber3 = 0;
  int16_t carriedNumber4 = 0;
  int16_t carriedNumber5 = 0;
  float carriedReal = 0;
  double carriedDouble = 0;
  std::string carriedTime1;    // 5
  std::string carriedTime2;    // 5
  std::string carriedText5;    // 5
  std::string carriedText10a;  // 10
  std::string carriedText10b;  // 10
  std::string carriedText50;   // 50
};

// A session at the console, or one whose caller has gone: nothing goes to
// the port. The drop files keep the mark as a connection speed of 1.
bool IsLocalSession();
void MarkLocalSession();

// A fixed-length text: left-justified, blank-padded, cut at the width.
std::string FixedText(const std::string& value, size_t width);

// The clock in the units the door uses; all wrap at midnight.
long CurrentSecondOfDay();  // whole seconds since midnight
int CurrentMinuteOfDay();   // 0-1439
std::string ClockHhMm();    // "hh:mm"

// Minutes from now until sessionDeadline (the deadline may lie after
// midnight).
int MinutesLeft();

// sessionDeadline from timeAllowed, minutesLeft and startTime.
void StartSessionClock();

}  // namespace door
