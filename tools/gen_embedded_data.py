#!/usr/bin/env python3
"""Generates the compiler's built-in block schema and local-constant catalogue.

The tables below are the source of truth; this script turns them into the JSON texts that
stvcc embeds (stvcc/embedded/DefaultSchemaData.cpp, stvcc/embedded/DefaultLocalConstData.cpp).
Both outputs are committed; a test re-runs the script and compares.

    python3 tools/gen_embedded_data.py [OUTPUT_DIR]    (default: stvcc/embedded)
"""

import json
import os
import re
import sys

# ---------------------------------------------------------------------------------------------
# Block table: block | id | domain | category | flags | flow | step form | fields
# Field notation: name: type (modifiers); modifiers: req, accepts a/b, refs a/b, EnumName, a..b,
# maxLength n, items t, variadic, format f, requires x, tuple of item; item; ...
# ---------------------------------------------------------------------------------------------

BLOCK_ROWS = """
| return | 0x00 | program | flow | skip | terminal |  |  |
| goto | 0x04 | program | flow | no order | goto | short: label | label: label-ref (req) |
| if | 0x01 | program | flow | else | branching |  | left: value (req, accepts int/float/ref); right: value (req, accepts int/float/ref); op: enum (req, CompareOp) |
| set | 0x02 | program | variables |  | sequential |  | result: ref (req, refs global); value: value (req, accepts int/float/ref) |
| delay | 0x03 | program | timing |  | sequential | short: duration | duration: int (req, format duration) |
| save_point | 0x05 | program | telemetry |  |  | simple |  |
| setOutput | 0x06 | program | io | no order |  |  | output: value (req, accepts int/ref); value: value (req, accepts int/ref) |
| math | 0x08 | program | variables |  | sequential | extended: result, left, op, right | left: value (req, accepts int/float/ref); right: value (req, accepts int/float/ref); op: enum (req, MathOp); result: ref (req, refs global) |
| diag | 0x09 | program | debug |  | sequential | extended | message: string (req); args: array (items value, variadic) |
| send_answer | 0x0F | program | communication |  |  | extended | message: string (req); args: array (items value, variadic) |
| script | 0x0D | program | advanced |  | sequential | short: script | script: ref (req, refs script) |
| wait_until | 0x18 | program | flow | else | branching | extended: left, op, right, timeout | left: value (req, accepts int/float/ref); right: value (req, accepts int/float/ref); op: enum (req, CompareOp); timeout: duration (req) |
| write_tag | 0x10 | program | arrays | no order |  | extended: tag, value | tag: enum (req, WriteTagSelector); value: value (req, accepts int/float/ref) |
| init_can | 0x1F | program | can | else | branching | extended | bitrate: value (req, accepts int/ref); allow_send: value (req, accepts int, 0..1); bus: enum (req, CAN); self_reception: value (accepts int, 0..1) |
| send_can | 0x1D | program | can |  |  | extended | id: value (req, accepts int/ref); format: enum (req, CANFormat); length: value (req, accepts int/ref, 0..8); low: value (req, accepts int/ref); high: value (req, accepts int/ref); bus: enum (req, CAN) |
| parse_can | 0x1E | program | can |  |  | extended | low: value (req, accepts int/ref); high: value (req, accepts int/ref); fields: array (req, tuple of ref (refs global); value (accepts int, 0..63); value (accepts int, 0..63); enum (Endian)) |
| run_event | 0x2A | program | flow | else | branching | extended | group: string (req); project: string (req); eventName: string (req); channel: enum (EventChannel); scope: enum (req, EventScope); delivery: enum (req, EventDelivery); ttl: int (req, format duration); args: array (items value, variadic) |
| playAudioFile | 0x0E | program | io | no order |  | short: file | file: ref (req, refs global/const) |
| setFlagOfInvalidCoordinates | 0x28 | program | telemetry | no order |  | key setflagofinvalidcoordinates, simple | value: value (accepts int/ref) |
| makephoto | 0x11 | program | io | no order |  |  | port: enum (req, SerialPort) |
| gettemperature | 0x12 | program | io |  |  |  | target: ref (req, refs global); thermometerId: value (req, accepts int/ref) |
| disablepulsecounting | 0x0A | program | io |  |  |  | inputNumber: value (req, accepts int/ref); disabled: value (req, accepts int/ref) |
| setinputvalue | 0x0B | program | io |  |  |  | inputNumber: value (req, accepts int/ref); value: value (accepts int/ref) |
| setsim | 0x29 | program | communication | no order |  |  | simCard: enum (req, SIMCard) |
| setled | 0x2B | program | io |  |  |  | red: value (req, accepts int/ref); green: value (req, accepts int/ref); blue: value (req, accepts int/ref); blinkCount: value (req, accepts int/ref); onTime: value (req, accepts int/ref); offTime: value (req, accepts int/ref); repeat: value (req, accepts int/ref) |
| regularledenable | 0x2C | program | io |  |  |  | enabled: value (req, accepts int/ref) |
| chargerenable | 0x2D | program | modules |  |  |  | enabled: value (req, accepts int/ref) |
| run_command | 0x21 | program | communication |  |  | extended | command: string (req); args: array (items value, variadic) |
| sms | 0x07 | program | communication |  |  | extended | phone: string (req); message: string (req); args: array (items value, variadic) |
| enable_navigation | 0x14 | program | modules |  |  |  | enabled: value (req, accepts int/ref) |
| enable_gsm | 0x15 | program | modules |  |  |  | enabled: value (req, accepts int/ref) |
| enable_iridium | 0x17 | program | modules |  |  |  | enabled: value (req, accepts int/ref) |
| iridium_auto_start | 0x2F | program | modules |  |  |  | enabled: value (req, accepts int/ref) |
| enable_sleep | 0x0C | program | modules |  |  |  | enabled: value (req, accepts int/ref) |
| semaphore_take | 0x26 | program | flow | else | branching | extended | id: value (req, accepts int/ref, 0..4); timeout: value (req, accepts int/ref, 0..60000) |
| semaphore_give | 0x27 | program | flow |  |  | extended | id: value (req, accepts int/ref, 0..4) |
| add_can_filter | 0x1B | program | can |  |  | extended | id: value (req, accepts int/ref); mask: value (req, accepts int/ref); format: enum (req, CANFormat); bus: enum (req, CAN) |
| enable_can_reception | 0x20 | program | can |  |  | extended | enabled: value (req, accepts int/ref); bus: enum (req, CAN) |
| receive_can | 0x1C | program | can | else | branching | extended | id: ref (req, refs global); low: ref (req, refs global); high: ref (req, refs global); length: ref (refs global, requires bus); bus: enum (CAN, requires length) |
| tar_filter | 0x03 | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); interpolation: ref (req, refs const); points: array (req, tuple of ref (refs const); ref (refs const)); target: ref (req, refs global) |
| save_parameter | 0x05 | filter | filters |  |  | extended | source: ref (req, refs global); parameter: ref (req, refs localConst) |
| copy_bytes_to_user_array | 0x22 | program | arrays |  |  | extended | source: ref (req, refs global); offset: value (req, accepts int/ref, refs global); count: value (req, accepts int/ref, refs global) |
| get_user_array_bytes | 0x23 | program | arrays |  |  | extended | target: ref (req, refs global); offset: value (req, accepts int/ref, refs global); count: value (req, accepts int/ref, refs global) |
| set_user_array_size | 0x24 | program | arrays |  |  |  | size: value (req, accepts int/ref, refs global) |
| set_gnss | 0x25 | program | modules |  |  | extended | latitude: value (req, accepts int/ref, refs global/const); longitude: value (req, accepts int/ref, refs global/const); datetime: value (req, accepts int/ref, refs global/const); altitude: value (req, accepts int/ref, refs global/const); speed: value (req, accepts int/ref, refs global/const); angle: value (req, accepts int/ref, refs global/const); pdop: value (req, accepts int/ref, refs global/const) |
| enable_wifi_unit | 0x19 | program | modules |  |  |  | enabled: value (req, accepts int/ref, refs global/const) |
| set_wifi_network | 0x1A | program | modules |  |  | extended | ssid: ref (req, refs global/const, maxLength 19); auth: enum (req, WiFiAuth); password: ref (req, refs global/const, maxLength 19); mode: enum (req, WiFiMode) |
| moving_average_filter | 0x01 | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); count: ref (req, refs const); target: ref (req, refs global) |
| high_pass_filter | 0x02 | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); cutoff: ref (req, refs const); target: value (req, accepts int/ref, refs global) |
| fuel_tar_filter | 0x04 | filter | filters |  |  | extended | level: value (req, accepts int/ref, refs global/const/localConst); temperature_source: value (req, accepts int/ref, refs global/const/localConst); fuel_type: enum (req, FuelType); temperature: value (req, accepts int/ref, refs global/const/localConst); interpolation: ref (req, refs const); points: array (req, tuple of ref (refs const); ref (refs const)); target: value (req, accepts int/ref, refs global) |
| math_filter | 0x06 | filter | filters |  |  | extended | left: value (req, accepts int/ref, refs global/const/localConst); right: value (req, accepts int/ref, refs global/const/localConst); op: enum (req, MathOp); target: ref (req, refs global) |
| integration_filter | 0x07 | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); reset: value (req, accepts int/ref, refs global/const/localConst); target: ref (req, refs global) |
| delta_filter | 0x08 | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); previous: value (req, accepts int/ref, refs global); target: ref (req, refs global) |
| counter_filter | 0x09 | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); reset: value (req, accepts int/ref, refs global/const/localConst); target: ref (req, refs global) |
| sampling_period_filter | 0x0B | filter | filters |  |  | extended | source: value (req, accepts int/ref, refs global/const/localConst); period: ref (req, refs const); target: ref (req, refs global) |
| archive_write_enable | 0x2E | program | telemetry |  |  |  | enabled: value (req, accepts int/ref) |
"""

BLOCK_DEFAULTS = """
- return: order 100; defaults {}
- goto: order 90; defaults {"label": "step_label"}
- if: order 10; defaults {"left": "flag", "op": "EQ", "right": 1}
- set: order 10; defaults {"result": "counter", "value": 0}
- delay: order 10; defaults {"duration": 1000}
- save_point: order 10; defaults {}
- setOutput: order 10; defaults {"output": 0, "value": 1}
- math: order 20; defaults {"result": "result", "left": "a", "op": "ADD", "right": "b"}
- diag: order 10; defaults {"message": "Log message"}
- send_answer: order 10; defaults {"message": "OK"}
- script: order 10; defaults {"script": "my_script"}
- wait_until: order 20; defaults {"left": "flag", "op": "EQ", "right": 1, "timeout": 5000}
- write_tag: order 10; defaults {"tag": "USER_TAG0", "value": 0}
- init_can: order 10; defaults {"bitrate": 500000, "allow_send": 0, "bus": "CAN0"}
- send_can: order 20; defaults {"id": 0, "format": "STANDARD", "length": 8, "low": 0, "high": 0, "bus": "CAN0"}
- parse_can: order 30; defaults {"low": "can_low", "high": "can_high", "fields": ["result", 0, 7, "LITTLE"]}
- run_event: order 30; defaults {"group": "", "project": "", "eventName": "", "scope": "EXTERNAL", "delivery": "PUBLISH_SUBSCRIBE", "ttl": 30000}
- playAudioFile: order 20; defaults {"file": "sound.wav"}
- setFlagOfInvalidCoordinates: order 30; defaults {"value": 1}
- makephoto: order 30; defaults {"port": "RS232_0"}
- gettemperature: order 40; defaults {"target": "temp", "thermometerId": 0}
- disablepulsecounting: order 50; defaults {"inputNumber": 0, "disabled": 1}
- setinputvalue: order 60; defaults {"inputNumber": 0, "value": 0}
- setsim: order 20; defaults {"simCard": "SIM0"}
- setled: order 70; defaults {"red": 0, "green": 0, "blue": 0, "blinkCount": 1, "onTime": 100, "offTime": 100, "repeat": 0}
- regularledenable: order 80; defaults {"enabled": 1}
- chargerenable: order 80; defaults {"enabled": 1}
- run_command: order 20; defaults none
- sms: order 20; defaults none
- enable_navigation: order 10; defaults {"enabled": 1}
- enable_gsm: order 20; defaults {"enabled": 1}
- enable_iridium: order 40; defaults {"enabled": 1}
- iridium_auto_start: order 45; defaults {"enabled": 1}
- enable_sleep: order 50; defaults {"enabled": 1}
- semaphore_take: order 40; defaults {"id": 0, "timeout": 1000}
- semaphore_give: order 50; defaults {"id": 0}
- add_can_filter: order 40; defaults {"id": 0, "mask": 0, "format": "STANDARD", "bus": "CAN0"}
- enable_can_reception: order 40; defaults {"enabled": 1, "bus": "CAN0"}
- receive_can: order 40; defaults {"id": "can_id", "low": "can_low", "high": "can_high", "length": "can_length", "bus": "CAN0"}
- tar_filter: order 10; defaults {"source": "input", "interpolation": "interpolation", "points": ["x0", "y0", "x1", "y1"], "target": "output"}
- save_parameter: order 20; defaults {"source": "output", "parameter": "MODBUS_0"}
- copy_bytes_to_user_array: order 20; defaults {"source": "value", "offset": 0, "count": 4}
- get_user_array_bytes: order 30; defaults {"target": "value", "offset": 0, "count": 4}
- set_user_array_size: order 40; defaults {"size": 0}
- set_gnss: order 70; defaults {"latitude": 0, "longitude": 0, "datetime": 0, "altitude": 0, "speed": 0, "angle": 0, "pdop": 0}
- enable_wifi_unit: order 30; defaults {"enabled": 1}
- set_wifi_network: order 60; defaults {"ssid": "", "auth": "OPEN", "password": "", "mode": "CLIENT"}
- moving_average_filter: order 1; defaults {"source": "input", "count": "count", "target": "output"}
- high_pass_filter: order 2; defaults {"source": "input", "cutoff": "cutoff", "target": "output"}
- fuel_tar_filter: order 11; defaults {"level": "input", "temperature_source": "temperature", "fuel_type": "GASOLINE", "temperature": 0, "interpolation": "interpolation", "points": ["x0", "y0", "x1", "y1"], "target": "output"}
- math_filter: order 3; defaults {"left": "input", "right": 0, "op": "ADD", "target": "output"}
- integration_filter: order 4; defaults {"source": "input", "reset": 0, "target": "output"}
- delta_filter: order 5; defaults {"source": "input", "previous": "previous", "target": "output"}
- counter_filter: order 6; defaults {"source": "input", "reset": 0, "target": "output"}
- sampling_period_filter: order 7; defaults {"source": "input", "period": "period", "target": "output"}
- archive_write_enable: order 15; defaults {"enabled": 1}
"""

ACTION_ALIAS_ROWS = """
| Condition | if |
| ConditionWithTimeout | wait_until |
| InitVar | set |
| Math | math |
| Delay | delay |
| DiagMessage | diag |
| SendAnswer | send_answer |
| Script | script |
| Finish | return |
| SavePoint | save_point |
| ChangeOutput | setOutput |
| SendSMS | sms |
| PlayAudioFile | playAudioFile |
| SetFlagOfInvalidCoordinates | setFlagOfInvalidCoordinates |
| MakePhoto | makephoto |
| GetTemperature | gettemperature |
| DisablePulseCounting | disablepulsecounting |
| SetInputValue | setinputvalue |
| NullInput | setinputvalue |
| SetSIM | setsim |
| SetLed | setled |
| RegularLedEnable | regularledenable |
| ChargerEnable | chargerenable |
| WriteTag | write_tag |
| RunEvent | run_event |
| RunCommand | run_command |
| EnableNavigationUnit | enable_navigation |
| EnableGsmUnit | enable_gsm |
| EnableIridiumModem | enable_iridium |
| IridiumAutoStart | iridium_auto_start |
| EnableSleepMode | enable_sleep |
| InitCan | init_can |
| SendCanMessage | send_can |
| SemaphoreTake | semaphore_take |
| SemaphoreGive | semaphore_give |
| AddCanFilter | add_can_filter |
| EnableCANReception | enable_can_reception |
| ReceiveCanMessage | receive_can |
| RecieveCanMessage | receive_can |
| ParseCanMessage | parse_can |
| TarFilter | tar_filter |
| SaveParameter | save_parameter |
| CopyBytesToUserArray | copy_bytes_to_user_array |
| GetUserArrayBytes | get_user_array_bytes |
| SetUserArraySize | set_user_array_size |
| SetGNSS | set_gnss |
| EnableWiFiUnit | enable_wifi_unit |
| SetWiFiNetwork | set_wifi_network |
| MovingAverageFilter | moving_average_filter |
| HighPassFilter | high_pass_filter |
| FuelTarFilter | fuel_tar_filter |
| MathFilter | math_filter |
| IntegrationFilter | integration_filter |
| DeltaFilter | delta_filter |
| CounterFilter | counter_filter |
| SamplingPeriodFilter | sampling_period_filter |
| ArchiveWriteEnable | archive_write_enable |
"""

TRIGGER_ALIAS_ROWS = """
| DeviceStart | device_start |
| IncomingSMS | incoming_sms |
| IncomingCall | incoming_call |
| IncomingCommand | incoming_command |
| InputChange | input_change |
| OutputChange | output_change |
| TimerElapsed | timer_elapsed |
| GlobalVarChange | var_change |
| IridiumRingAlert | iridium_alert |
| IncomingEvent | incoming_event |
| RS485Handler | rs485_data |
| MakePhotoEvent | make_photo |
| PanicButton | panic_button |
| GetParameter | get_parameter |
"""

LOCAL_CONST_ROWS = """
| 0 | PHONE_NUMBER | string | communication | НОМЕР_ТЕЛЕФОНА | Incoming phone number |
| 1 | SMS_MESSAGE | string | communication | SMS_СООБЩЕНИЕ | Incoming SMS text |
| 2-9 | IN_{n}_OFF, n = 0..7 | int | inputs | ВХОД_{n}_ВЫКЛЮЧЕН | Input {n} off time (ms) |
| 10-17 | IN_{n}, n = 0..7 | int | inputs | ВХОД_{n} | Input {n} value |
| 18-21 | OUT_{n}, n = 0..3 | int | outputs | ВЫХОД_{n} | Output {n} state |
| 22 | CONNECTION_STATUS | int | system | СТАТУС_ПОДКЛЮЧЕНИЯ | Server connection status |
| 23 | ARE_COORDINATES_VALID | int | navigation | КООРДИНАТЫ_ПОЛУЧЕНЫ | GPS coordinates validity flag |
| 24 | SLEEP_MODE_STATUS | int | system | СТАТУС_СПЯЩЕГО_РЕЖИМА | Sleep mode state |
| 25 | SPEED | int | navigation | СКОРОСТЬ | Current speed (km/h) |
| 26-27 | IBUTTON_{n}, n = 0..1 | int | ibutton |  | iButton {n} code (32-bit) |
| 28 | POWER | int | power | НАПРЯЖЕНИЕ_ПИТАНИЯ | External power voltage (mV) |
| 29 | GEOFENCE | int | geofence | ГЕОЗОНА | Active geofence ID |
| 30 | COMMAND_TEXT | string | communication | КОМАНДА | Incoming command text |
| 31 | ACCELERATION | int | accelerometer | УСКОРЕНИЕ | Linear acceleration |
| 32 | ANGULAR_ACC | int | accelerometer | УГЛОВОЕ_УСКОРЕНИЕ | Angular acceleration |
| 33 | TEMPERATURE | int | system | ТЕМПЕРАТУРА | Internal temperature |
| 34 | HDOP | int | navigation | ГОРИЗОНТАЛЬНАЯ_ТОЧНОСТЬ | GPS HDOP value |
| 35 | UNIX_TIME | int | time | UNIX_ВРЕМЯ | Unix timestamp |
| 36 | TIME | int | time | ВРЕМЯ | Time of day (seconds) |
| 37 | ANGLE | int | navigation | ДИРЕКЦИОННЫЙ_УГОЛ | Course angle (degrees) |
| 38 | ALTITUDE | int | navigation | ВЫСОТА | Altitude (m) |
| 39 | BATTERY | int | power | БАТАРЕЯ | Battery voltage (mV) |
| 40-41 | RS232_{n}, n = 0..1 | int | rs232 |  | RS232 channel {n} data |
| 42-57 | RS485_FLS_{n}, n = 0..15 | int | rs485 | RS485_ДУТ_{n} | RS485 fuel level sensor {n} |
| 58-73 | RS485_FLS_{n}_TEMPERATURE, n = 0..15 | int | rs485 | RS485_ДУТ_{n}_ТЕМПЕРАТУРА | RS485 FLS {n} temperature |
| 74-75 | RS232_{n}_TEMPERATURE, n = 0..1 | int | rs232 | RS232_{n}_ТЕМПЕРАТУРА | RS232 channel {n} temperature |
| 76 | FRIDGE_NO_CONNECTION | int | fridge | РЕФРИЖЕРАТОР_НЕТ_СВЯЗИ | Fridge no connection flag |
| 77-79 | FRIDGE_COMP_{n}_IS_ON, n = 1..3 | int | fridge | РЕФРИЖЕРАТОР_УСТАНОВКА_{n}_ВКЛЮЧЕНА | Fridge compressor {n} state |
| 80-85 | FRIDGE_TEMP_{n}_IS_AVAILABLE, n = 1..6 | int | fridge | РЕФРИЖЕРАТОР_ТЕМПЕРАТУРА_{n}_ДОСТУПНА | Fridge temp sensor {n} available |
| 86 | FRIDGE_TYPE | int | fridge | РЕФРИЖЕРАТОР_ТИП | Fridge type |
| 87-92 | FRIDGE_TEMP_{n}, n = 1..6 | int | fridge | РЕФРИЖЕРАТОР_ТЕМПЕРАТУРА_{n} | Fridge temperature {n} |
| 93-116 | FRIDGE_COMP_{c}_{X}: c = 1..3, and for each c the eight X in this order: RUN_MODE, POWER_MODE, DEFROST, DOOR, SET_POINT, RETURN_AIR, SUPPLY_AIR, EVAPORATOR; id = 93 + 8(c-1) + position of X (0..7) | int | fridge | РЕФРИЖЕРАТОР_УСТАНОВКА_{c}_{Y}, Y for each X in the same order: РЕЖИМ_РАБОТЫ, РЕЖИМ_ПИТАНИЯ, РАЗМОРОЗКА, ДВЕРЬ_ОТКРЫТА, ЗАДАННАЯ_ТЕМПЕРАТУРА, ТЕМПЕРАТУРА_ВОЗВРАТНОГО_ВОЗДУХА, ТЕМПЕРАТУРА_НАГНЕТАЕМОГО_ВОЗДУХА, ТЕМПЕРАТУРА_ИСПАРИТЕЛЯ | Fridge compressor {c} {Z}, Z for each X in the same order: run mode, power mode, defrost, door, set point, return air, supply air, evaporator |
| 117 | CONNECTION_TYPE | int | system | ТИП_СОЕДИНЕНИЯ | Connection type |
| 118 | CONNECTION_ID | int | system | ИДЕНТИФИКАТОР_СОЕДИНЕНИЯ | Connection ID |
| 119 | COMMAND_NUMBER | int | communication | НОМЕР_КОМАНДЫ | Command number |
| 120 | STATUS | int | system | СТАТУС | Device status |
| 121 | DAY_OF_WEEK | int | time | ДЕНЬ_НЕДЕЛИ | Day of week (0-6) |
| 122 | GSM_UNIT_ENABLED | int | gsm | GSM-UNIT_ENABLED, МОДУЛЬ_GSM_ВКЛЮЧЕН | GSM unit enabled flag |
| 123 | GPRS_CONNECTED | int | gsm | GPRS_ПОДКЛЮЧЕН | GPRS connected flag |
| 124 | ACTIVE_CALL | int | gsm | ГОЛОСОВОЙ_ВЫЗОВ | Active call flag |
| 125 | GSM_REGISTERED | int | gsm | ЗАРЕГИСТРИРОВАН_В_СЕТИ_GSM | GSM registered flag |
| 126 | SATELLITES_NUMBER | int | navigation | КОЛИЧЕСТВО_СПУТНИКОВ | Number of satellites |
| 127 | FUEL_CONSUMPTION | int | vehicle | РАСХОД_ТОПЛИВА | Fuel consumption |
| 128 | FUEL_LEVEL | int | vehicle | УРОВЕНЬ_ТОПЛИВА | Fuel level |
| 129 | ENGINE_COOLANT_TEMPERATURE | int | vehicle | ТЕМПЕРАТУРА_ОХЛАЖДАЮЩЕЙ_ЖИДКОСТИ | Engine coolant temperature |
| 130 | ENGINE_SPEED | int | vehicle | ОБОРОТЫ_ДВИГАТЕЛЯ | Engine RPM |
| 131 | CAN_MILEAGE | int | can | CAN_ПРОБЕГ | CAN mileage |
| 132 | CAN_B1 | int | can |  | CAN B1 data |
| 133-163 | CAN8BITR{n}, n = 0..30 | int | can |  | CAN 8-bit register {n} |
| 164-178 | CAN16BITR{n}, n = 0..14 | int | can |  | CAN 16-bit register {n} |
| 179-193 | CAN32BITR{n}, n = 0..14 | int | can |  | CAN 32-bit register {n} |
| 194 | IRIDIUM_STATUS | int | iridium | СТАТУС_IRIDIUM | Iridium modem status |
| 195 | MILEAGE | int | navigation | ПРОБЕГ | Total mileage (m) |
| 196 | SUBNET_ADDRESS | int | system | АДРЕС_ПОДСЕТИ | RS485 subnet address |
| 197 | DEVICE_ADDRESS | int | system | АДРЕС_УСТРОЙСТВА | RS485 device address |
| 198 | LATITUDE | float | navigation | ШИРОТА | GPS latitude |
| 199 | LONGITUDE | float | navigation | ДОЛГОТА | GPS longitude |
| 200 | GSM_MCC | int | gsm |  | GSM mobile country code |
| 201 | GSM_MNC | int | gsm |  | GSM mobile network code |
| 202 | GSM_LAC | int | gsm |  | GSM location area code |
| 203 | GSM_CID | int | gsm |  | GSM cell ID |
| 204 | GSM_ACTIVE_SIM_SLOT | int | gsm | GSM_СЛОТ_АКТИВНОЙ_SIM_КАРТЫ | Active SIM slot |
| 205 | GSM_RSSI | int | gsm |  | GSM signal strength |
| 206 | ACC_X | int | accelerometer |  | Accelerometer X axis |
| 207 | ACC_Y | int | accelerometer |  | Accelerometer Y axis |
| 208 | ACC_Z | int | accelerometer |  | Accelerometer Z axis |
| 209 | WIFI_HUB_CONNECTED | int | wifi | WIFI_ПОДКЛЮЧЕН_К_ХАБУ | WiFi hub connected flag |
| 210-217 | USER_TAG{n}, n = 0..7 | int | user_data | ТЕГ_ПОЛЬЗОВАТЕЛЯ_{n} | User tag {n} |
| 218 | PDOP | int | navigation | ПОЗИЦИОННАЯ_ТОЧНОСТЬ | GPS PDOP value |
| 219-230 | STATUS_OF_IN{n}, n = 0..11 | int | inputs | СТАТУС_ВХОДА_{n} | Status of input {n} |
| 231 | POINT_IS_SAVED | int | system | ЗАПИСАНА_ТОЧКА | Point saved flag |
| 232 | USER_ARRAY_SIZE | int | user_data | РАЗМЕР_МАССИВА_ПОЛЬЗОВАТЕЛЯ | User array size |
| 233 | IBUTTONS_STATE | int | ibutton | СОСТОЯНИЕ_КЛЮЧЕЙ_IBUTTON | iButtons state |
| 234 | PUSH_TO_TALK_BUTTON_STATUS | int | system | СОСТОЯНИЕ_КНОПКИ_ТАНГЕНТЫ | PTT button status |
| 235 | GSM_JAMMING | int | gsm | ГЛУШЕНИЕ_GSM | GSM jamming detected |
| 236 | UPTIME | int | system | ВРЕМЯ_РАБОТЫ | Device uptime (seconds) |
| 237-242 | IN_{n}, n = 8..13 | int | inputs | ВХОД_{n} | Input {n} value |
| 243-244 | STATUS_OF_IN{n}, n = 12..13 | int | inputs | СТАТУС_ВХОДА_{n} | Status of input {n} |
| 245-250 | IN_{n}_OFF, n = 8..13 | int | inputs | ВХОД_{n}_ВЫКЛЮЧЕН | Input {n} off time (ms) |
| 251 | WIFI_CLIENT_CONNECTED | int | wifi | WIFI_КЛИЕНТ_ПОДКЛЮЧЕН | WiFi client connected |
| 252 | WIFI_RSSI | int | wifi | УРОВЕНЬ_СИГНАЛА_WIFI | WiFi signal strength |
| 253-256 | GEOZONE_PROPERTY_{n}, n = 1..4 | int | geofence | ГЕОЗОНА_СВОЙСТВО_{n} | Geozone property {n} |
| 257 | PHONE_NUMBER_NUMERIC | int | communication | НОМЕР_ТЕЛЕФОНА_ЧИСЛО | Phone number as integer |
| 258-267 | MODBUS_{n}, n = 0..9 | int | modbus |  | Modbus register {n} |
| 268-331 | BLUETOOTH_{n}, n = 0..63 | int | bluetooth |  | Bluetooth sensor {n} |
| 332 | IBUTTON_0_64H | int | ibutton |  | iButton 0 code (64-bit high) |
| 333 | IBUTTON_1_64H | int | ibutton |  | iButton 1 code (64-bit high) |
| 334 | WIFI_AP_CONNECTED | int | wifi | WIFI_ПОДКЛЮЧЕН_К_ТОЧКЕ_ДОСТУПА | WiFi AP connected |
| 335-388 | MODBUS_{n}, n = 10..63 | int | modbus |  | Modbus register {n} |
| 389 | GNSS_JAMMING | int | navigation | ГЛУШЕНИЕ_GNSS | GNSS jamming detected |
| 390-393 | WIFI_CLIENT{n}_PROGRESS, n = 1..4 | int | wifi | WIFI_КЛИЕНТ{n}_ПРОГРЕСС | WiFi client {n} progress |
| 394-397 | RESERVED{n}, n = 0..3 | int | system |  | Reserved {n} |
| 398 | COURSE_ACCELERATION | int | accelerometer | УСКОРЕНИЕ_ВПЕРЕД | Course acceleration |
| 399 | BRAKING_ACCELERATION | int | accelerometer | УСКОРЕНИЕ_ТОРМОЖЕНИЯ | Braking acceleration |
| 400 | CORNERING_ACCELERATION | int | accelerometer | УСКОРЕНИЕ_НА_ПОВОРОТАХ | Cornering acceleration |
| 401 | VERTICAL_ACCELERATION | int | accelerometer | ВЕРТИКАЛЬНОЕ_УСКОРЕНИЕ | Vertical acceleration |
| 402 | EXTERNAL_GNSS_ANTENNA | int | navigation | ВНЕШНЯЯ_АНТЕННА_GNSS | External GNSS antenna |
| 403 | LBS_COUNTER | int | navigation | СЧЕТЧИК_LBS | LBS counter |
| 404 | TYPE_OF_FIXATION_COORDINATES | int | navigation | ТИП_ФИКСАЦИИ_КООРДИНАТ | Coordinate fixation type |
| 405 | ALTITUDE_DM | int | navigation | ВЫСОТА_ДМ | Altitude in decimeters |
| 406 | GNSS_ANTENNA_SOURCE | int | navigation | ИСТОЧНИК_АНТЕННЫ_GNSS | GNSS antenna source |
| 407 | GSM_ANTENNA_SOURCE | int | system | ИСТОЧНИК_АНТЕННЫ_GSM | GSM antenna source |
| 408 | IRIDIUM_TIME | int | iridium |  | UNIX time (sec) synchronized from the Iridium module (AT-MSSTM) |
"""

TRIGGER_ROWS = [
    # name, id, domain, fields, variadic field, implicit local constants, has fieldOrder
    ("device_start", "0x00", "program", "", "", "", True),
    ("incoming_sms", "0x01", "program", "sms_filter: ref (refs global/const); authorized_numbers: value (accepts int)",
     "phone: ref (refs global/const)", "PHONE_NUMBER, SMS_MESSAGE", True),
    ("incoming_call", "0x02", "program", "authorized_numbers: value (accepts int)", "phone: ref (refs global/const)",
     "PHONE_NUMBER", True),
    ("rs485_data", "0x03", "program", "device: int; subnet: int", "", "SUBNET_ADDRESS, DEVICE_ADDRESS", False),
    ("incoming_command", "0x04", "program", "command: ref (refs global/const)", "arg: ref (refs global)",
     "COMMAND_NUMBER, COMMAND_TEXT", True),
    ("panic_button", "0x05", "program", "", "", "", True),
    ("make_photo", "0x06", "program", "port: enum (req, SerialPort)", "", "", True),
    ("iridium_alert", "0x08", "program", "", "", "", True),
    ("incoming_event", "0x09", "program", "group: string (req); project: string (req); eventName: string (req)",
     "arg: ref (refs global)", "", True),
    ("get_parameter", "0x07", "filter", "parameter: ref (req, refs localConst); target: ref (req, refs global)", "", "",
     True),
]
TRIGGER_ORDERS = [10, 20, 30, 40, 50, 55, 60, 70, 80, 65]
# Trigger fields written with "required": false, and the one written without "required".
TRIGGER_FIELDS_NOT_REQUIRED = {"subnet", "device", "sms_filter", "authorized_numbers"}
TRIGGER_FIELDS_WITHOUT_REQUIRED = {("incoming_command", "command")}

OUTPUT_LABELS = {
    "if": ("True", "False"),
    "wait_until": ("Matched", "Timeout"),
    "init_can": ("Success", "Failure"),
    "run_event": ("Accepted", "Rejected"),
    "semaphore_take": ("Acquired", "Timeout"),
    "receive_can": ("Received", "No message"),
}

ENUMS = [
    ("CompareOp", "object", [("GT", 0, ">", None), ("LT", 1, "<", None), ("LE", 2, "<=", None), ("GE", 3, ">=", None),
                             ("EQ", 4, "==", None), ("NE", 5, "!=", None)]),
    ("MathOp", "object", [("MUL", 0, "*", "int/float"), ("DIV", 1, "/", "int/float"), ("MOD", 2, "%", "int"),
                          ("ADD", 3, "+", "int/float"), ("SUB", 4, "-", "int/float"), ("SHL", 5, "<<", "int"),
                          ("SHR", 6, ">>", "int"), ("AND", 7, "&", "int"), ("XOR", 8, "^", "int"), ("OR", 9, "|", "int"),
                          ("LAND", 10, "&&", "int/float"), ("LOR", 11, "||", "int/float")]),
    ("CAN", "plain", [("CAN0", 0), ("CAN1", 1), ("CAN2", 2)]),
    ("CANBitrate", "plain", [("BR_125000", 0), ("BR_250000", 1), ("BR_500000", 2), ("BR_1000000", 3)]),
    ("Endian", "plain", [("LITTLE", 0), ("BIG", 1)]),
    ("SerialPort", "plain", [("RS232_0", 0), ("RS232_1", 1), ("RS485", 2)]),
    ("SIMCard", "plain", [("SIM0", 0), ("SIM1", 1)]),
    ("WriteTagSelector", "plain", [("USER_TAG%d" % n, 98 + n) for n in range(8)]),
    ("EventChannel", "object", [("WIFI_GPRS", 0, None, None)]),
    ("EventScope", "object", [("EXTERNAL", 0, None, None)]),
    ("EventDelivery", "object", [("PUBLISH_SUBSCRIBE", 0, None, None), ("REQUEST_RESPONSE", 1, None, None)]),
    ("CANFormat", "plain", [("STANDARD", 0), ("EXTENDED", 1)]),
    ("WiFiAuth", "plain", [("OPEN", 0), ("WEP", 1), ("WPA_WPA2", 2)]),
    ("WiFiMode", "plain", [("CLIENT", 0), ("ACCESS_POINT", 1)]),
    ("FuelType", "plain", [("GASOLINE", 750), ("DIESEL_WINTER", 830), ("DIESEL_SUMMER", 860)]),
]

CATEGORIES = [
    # name, displayName, color, order, icon
    ("flow", "Flow Control", "#4A90D9", 10, "git-branch"),
    ("variables", "Variables", "#7B68EE", 20, "variable"),
    ("timing", "Timing", "#FFB347", 30, "clock"),
    ("io", "Input/Output", "#77DD77", 40, "plug"),
    ("modules", "Modules management", "#F4A6C6", 45, "cpu"),
    ("can", "CAN Bus", "#FF6961", 50, "network"),
    ("telemetry", "Telemetry", "#AEC6CF", 60, "map-pin"),
    ("arrays", "Data arrays", "#CFCFC4", 65, "database"),
    ("communication", "Communication", "#FDFD96", 70, "message"),
    ("debug", "Debug", "#C3B1E1", 80, "bug"),
    ("advanced", "Advanced", "#B39EB5", 90, "code"),
    ("filters", "Signal Filters", "#77BDBD", 55, "filter"),
]

# Editor texts of the blocks: display name and help text.
BLOCK_TEXTS = {
    "return": ("Finish", "Ends the chain."),
    "goto": ("Go to", "Continues at the step with the given label."),
    "if": ("Condition", "Compares two values and branches on the result."),
    "set": ("Set variable", "Assigns a value to a global variable."),
    "delay": ("Delay", "Pauses the chain for the given time."),
    "save_point": ("Save point", "Stores a telemetry point."),
    "setOutput": ("Set output", "Switches a digital output."),
    "math": ("Math", "Computes left op right into a variable."),
    "diag": ("Diagnostic message", "Writes a message to the diagnostic log."),
    "send_answer": ("Send answer", "Answers the command that started the chain."),
    "script": ("Script", "Runs a Pawn script."),
    "wait_until": ("Wait until", "Waits until a condition holds or the timeout expires."),
    "write_tag": ("Write tag", "Writes a value to a user tag."),
    "init_can": ("Init CAN", "Initialises a CAN bus."),
    "send_can": ("Send CAN message", "Sends a CAN frame."),
    "parse_can": ("Parse CAN message", "Extracts bit fields from a CAN frame into variables."),
    "run_event": ("Run event", "Sends an event to another project."),
    "playAudioFile": ("Play audio file", "Plays an audio file."),
    "setFlagOfInvalidCoordinates": ("Invalid coordinates flag", "Marks coordinates as invalid."),
    "makephoto": ("Make photo", "Takes a photo through a serial camera."),
    "gettemperature": ("Get temperature", "Reads a thermometer into a variable."),
    "disablepulsecounting": ("Disable pulse counting", "Turns pulse counting of an input on or off."),
    "setinputvalue": ("Set input value", "Sets the counter value of an input."),
    "setsim": ("Select SIM", "Switches the active SIM card."),
    "setled": ("Set LED", "Sets the colour and blinking of the LED."),
    "regularledenable": ("Regular LED", "Turns the regular LED indication on or off."),
    "chargerenable": ("Charger", "Turns the battery charger on or off."),
    "run_command": ("Run command", "Runs a device command."),
    "sms": ("Send SMS", "Sends a text message."),
    "enable_navigation": ("Navigation unit", "Turns the navigation unit on or off."),
    "enable_gsm": ("GSM unit", "Turns the GSM unit on or off."),
    "enable_iridium": ("Iridium modem", "Turns the Iridium modem on or off."),
    "iridium_auto_start": ("Iridium auto start", "Turns the Iridium modem's automatic start on or off."),
    "enable_sleep": ("Sleep mode", "Allows or forbids sleep mode."),
    "semaphore_take": ("Take semaphore", "Takes a semaphore, waiting up to the timeout."),
    "semaphore_give": ("Give semaphore", "Releases a semaphore."),
    "add_can_filter": ("Add CAN filter", "Adds a reception filter to a CAN bus."),
    "enable_can_reception": ("CAN reception", "Turns CAN reception on or off."),
    "receive_can": ("Receive CAN message", "Reads a received CAN frame into variables."),
    "tar_filter": ("Calibration filter", "Maps a value through a calibration table."),
    "save_parameter": ("Save parameter", "Stores a value into a local constant."),
    "copy_bytes_to_user_array": ("Copy to user array", "Copies bytes of a variable into the user array."),
    "get_user_array_bytes": ("Read user array", "Reads bytes of the user array into a variable."),
    "set_user_array_size": ("User array size", "Sets the size of the user array."),
    "set_gnss": ("Set GNSS data", "Overrides the navigation data."),
    "enable_wifi_unit": ("Wi-Fi unit", "Turns the Wi-Fi unit on or off."),
    "set_wifi_network": ("Wi-Fi network", "Sets the Wi-Fi network and mode."),
    "moving_average_filter": ("Moving average", "Averages the last samples of a value."),
    "high_pass_filter": ("High-pass filter", "Removes the slow part of a signal."),
    "fuel_tar_filter": ("Fuel calibration filter", "Computes fuel volume with temperature correction."),
    "math_filter": ("Math filter", "Combines two values."),
    "integration_filter": ("Integration filter", "Sums a value over time."),
    "delta_filter": ("Delta filter", "Computes the change of a value."),
    "counter_filter": ("Counter filter", "Counts samples."),
    "sampling_period_filter": ("Sampling period", "Passes a value once per period."),
    "archive_write_enable": ("Archive writing", "Allows or forbids writing the archive."),
}

TRIGGER_TEXTS = {
    "device_start": ("Device start", "Runs when the device starts."),
    "incoming_sms": ("Incoming SMS", "Runs when a text message arrives."),
    "incoming_call": ("Incoming call", "Runs when a call arrives."),
    "rs485_data": ("RS-485 data", "Runs when data arrives on the RS-485 bus."),
    "incoming_command": ("Incoming command", "Runs when a command arrives."),
    "panic_button": ("Panic button", "Runs when the panic button is pressed."),
    "make_photo": ("Photo taken", "Runs when a camera delivers a photo."),
    "iridium_alert": ("Iridium alert", "Runs when the Iridium modem rings."),
    "incoming_event": ("Incoming event", "Runs when an event of another project arrives."),
    "get_parameter": ("Get parameter", "Runs a filter chain for a local constant."),
}

SUMMARY_TEMPLATES = {
    "if": "{left} {op|symbol} {right}",
    "delay": "{duration|ms}",
    "set": "{result} = {value}",
    "math": "{result} = {left} {op|symbol} {right}",
    "wait_until": "until {left} {op|symbol} {right}, {timeout|ms}",
    "goto": "goto {label}",
}

TWS_COMPAT_DESCRIPTION = "Names used by configurator containers and how they map onto this schema."


def split_top(text, separator):
    """Splits at `separator` outside parentheses."""
    parts, depth, current, i = [], 0, "", 0
    while i < len(text):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
        if depth == 0 and text.startswith(separator, i):
            parts.append(current.strip())
            current = ""
            i += len(separator)
            continue
        current += text[i]
        i += 1
    if current.strip():
        parts.append(current.strip())
    return parts


def parse_type_and_modifiers(text):
    """'value (req, accepts int/ref)' -> ('value', ['req', 'accepts int/ref'])."""
    match = re.fullmatch(r"([\w-]+)(?: \((.*)\))?", text.strip(), re.S)
    if not match:
        raise ValueError("bad field notation: " + text)
    modifiers = split_top(match.group(2), ", ") if match.group(2) else []
    return match.group(1), modifiers


def field_object(text, required_mode):
    """A field definition; required_mode: 'always' writes "required", 'never' leaves it out,
    'false' writes it false whatever the notation says."""
    type_name, modifiers = parse_type_and_modifiers(text)
    field = {"type": type_name}
    required = False
    for modifier in modifiers:
        if modifier == "req":
            required = True
        elif modifier.startswith("accepts "):
            field["accepts"] = modifier[len("accepts "):].split("/")
        elif modifier.startswith("refs "):
            field["refKind"] = modifier[len("refs "):].split("/")
        elif modifier.startswith("maxLength "):
            field["maxLength"] = int(modifier.split()[1])
        elif modifier.startswith("items "):
            field["itemType"] = modifier.split()[1]
        elif modifier == "variadic":
            field["variadic"] = True
        elif modifier.startswith("format "):
            field["format"] = modifier.split()[1]
        elif modifier.startswith("requires "):
            field["requires"] = [modifier.split()[1]]
        elif modifier.startswith("tuple of "):
            items = split_top(modifier[len("tuple of "):], "; ")
            field["tupleItems"] = [field_object(item, "tuple") for item in items]
        elif re.fullmatch(r"-?\d+\.\.-?\d+", modifier):
            low, high = modifier.split("..")
            field["min"], field["max"] = int(low), int(high)
        elif re.fullmatch(r"[A-Z]\w*", modifier):
            field["enumType"] = modifier
        else:
            raise ValueError("unknown modifier: " + modifier)
    if required_mode == "always":
        field = {"type": field.pop("type"), "required": required, **field}
    elif required_mode == "false":
        field = {"type": field.pop("type"), "required": False, **field}
    return field


def parse_fields(text, required_mode_of):
    fields = {}
    for entry in split_top(text, "; ") if text else []:
        name, definition = entry.split(": ", 1)
        fields[name] = field_object(definition, required_mode_of(name))
    return fields


def table_rows(text, columns):
    rows = []
    for line in text.strip().splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != columns:
            raise ValueError("row has %d cells: %s" % (len(cells), line))
        rows.append(cells)
    return rows


def block_defaults():
    result = {}
    for line in BLOCK_DEFAULTS.strip().splitlines():
        match = re.fullmatch(r"- (\w+): order (\d+); defaults (.*)", line.strip())
        defaults = None if match.group(3) == "none" else json.loads(match.group(3))
        result[match.group(1)] = (int(match.group(2)), defaults)
    return result


def introspection(name, flow):
    editor = {"delay": "delay", "diag": "diag", "script": "script"}.get(name, "generic")
    if flow == "branching":
        editor = "conditional"
    result = {"editor": editor, "flowControl": flow, "labelTemplate": "${displayName}", "runtimeType": name}
    if flow == "branching":
        result["runtimeAliases"] = []
        result["nestedStepsFields"] = ["then", "else"]
    return result


def build_blocks():
    defaults = block_defaults()
    blocks = {}
    for name, opcode, domain, category, flags, flow, step_form, field_text in table_rows(BLOCK_ROWS, 8):
        flag_set = {flag.strip() for flag in flags.split(",") if flag.strip()}
        tuple_required = "false" if name in ("tar_filter", "fuel_tar_filter") else "never"

        fields = {}
        for entry in split_top(field_text, "; ") if field_text else []:
            field_name, definition = entry.split(": ", 1)
            field = field_object(definition, "always")
            for item in field.get("tupleItems", []):
                if tuple_required == "false":
                    item_type = item.pop("type")
                    item_rest = dict(item)
                    item.clear()
                    item.update({"type": item_type, "required": False, **item_rest})
            fields[field_name] = field
        field_order = list(fields)
        if "no order" in flag_set:
            fields = dict(sorted(fields.items()))

        step_key = name
        if step_form.startswith("key "):
            step_key, step_form = [part.strip() for part in step_form[len("key "):].split(",", 1)]
        if not step_form:
            step_fields = {}
        elif step_form == "simple":
            step_fields = {step_key: {"form": "simple"}}
        elif step_form.startswith("short: "):
            step_fields = {step_key: {"form": "short", "field": step_form[len("short: "):]}}
        elif step_form == "extended":
            step_fields = {step_key: {"form": "extended", "fields": field_order}}
        elif step_form.startswith("extended: "):
            step_fields = {step_key: {"form": "extended", "fields": step_form[len("extended: "):].split(", ")}}
        else:
            raise ValueError("unknown step form: " + step_form)

        display_name, description = BLOCK_TEXTS[name]
        order, default_props = defaults[name]
        summary = SUMMARY_TEMPLATES.get(name, display_name + "".join(" {%s}" % f for f in field_order))
        block = {
            "id": opcode,
            "category": category,
            "displayName": display_name,
            "description": description,
            "icon": dict((c[0], c[4]) for c in CATEGORIES)[category],
            "order": order,
            "fields": fields,
            "stepFields": step_fields,
            "summaryTemplate": summary,
        }
        if domain == "filter":
            block["opcodeDomain"] = "filter"
        if "else" in flag_set:
            block["hasElseBranch"] = True
        if "skip" in flag_set:
            block["skipInBinary"] = True
        if fields and "no order" not in flag_set:
            block["fieldOrder"] = field_order
        if flow:
            block["introspection"] = introspection(name, flow)
        if name == "goto":
            block["pattern"] = "goto {label}"
            block["shortForm"] = "goto {label}"
        if name in OUTPUT_LABELS:
            block["outputLabels"] = {"then": OUTPUT_LABELS[name][0], "else": OUTPUT_LABELS[name][1]}
        # Blocks without editor defaults carry an explicit null.
        block["defaultProps"] = default_props
        blocks[name] = block
    return blocks


def build_triggers():
    triggers = {}
    for (name, opcode, domain, field_text, variadic, implicit, has_order), order in zip(TRIGGER_ROWS, TRIGGER_ORDERS):
        def required_mode(field, name=name):
            if (name, field) in TRIGGER_FIELDS_WITHOUT_REQUIRED:
                return "never"
            if field in TRIGGER_FIELDS_NOT_REQUIRED:
                return "false"
            return "always"

        fields = parse_fields(field_text, required_mode)
        field_order = list(fields)
        if not has_order:
            fields = dict(sorted(fields.items()))
        display_name, description = TRIGGER_TEXTS[name]
        trigger = {
            "id": opcode,
            "displayName": display_name,
            "description": description,
            "icon": "zap",
            "order": order,
            "fields": fields,
            "summaryTemplate": display_name + "".join(" {%s}" % f for f in field_order),
        }
        if domain == "filter":
            trigger["opcodeDomain"] = "filter"
        if fields and has_order:
            trigger["fieldOrder"] = field_order
        if variadic:
            prefix, definition = variadic.split(": ", 1)
            param = field_object(definition, "never")
            trigger["variadicField"] = {"prefix": prefix, "type": param["type"], "refKind": param["refKind"],
                                        "description": "Any number of '%s' parameters: %s, %s_2, %s_3, ..." %
                                                       (prefix, prefix, prefix, prefix)}
        if implicit:
            trigger["implicitLocalConst"] = implicit.split(", ")
        triggers[name] = trigger
    return triggers


def build_enums():
    enums = {}
    for name, form, values in ENUMS:
        members = {}
        for value in values:
            if form == "plain":
                members[value[0]] = value[1]
            else:
                member = {"id": value[1]}
                if value[2] is not None:
                    member["token"] = value[2]
                if value[3] is not None:
                    member["allowedTypes"] = value[3].split("/")
                members[value[0]] = member
        enums[name] = members
    return enums


def build_schema():
    action_aliases = dict(table_rows(ACTION_ALIAS_ROWS, 2))
    trigger_aliases = dict(table_rows(TRIGGER_ALIAS_ROWS, 2))
    return {
        "$schema": "https://json-schema.org/draft/2020-12/schema",
        "$id": "https://schemas.stavrolux.invalid/twt/block-schema-2.2.0.json",
        "title": "Stavrolux Block Schema",
        "description": "Complete schema for TWT v2.2 blocks, triggers, and types. Single source of truth for compiler and UI.",
        "version": "2.2.0",
        "blocks": build_blocks(),
        "triggers": build_triggers(),
        "enums": build_enums(),
        "types": {
            "value": {"description": "An inline value or a reference.",
                      "oneOf": ["int", "float", "string", "ref", "enum"]},
            "ref": {"description": "A reference to a named declaration.",
                    "kinds": ["global", "const", "localConst", "script"]},
        },
        "introspectionDefaults": {"editor": "generic", "flowControl": "sequential", "labelTemplate": "${displayName}"},
        "editorTypes": {
            "generic": {"description": "Form with one input per field."},
            "conditional": {"description": "Comparison editor with then and else exits."},
            "delay": {"description": "Duration editor."},
            "diag": {"description": "Message editor with arguments."},
            "script": {"description": "Script picker."},
        },
        "flowControlTypes": {
            "sequential": {"description": "Continues with the next step."},
            "branching": {"description": "Continues on one of two exits."},
            "goto": {"description": "Jumps to a labelled step."},
            "terminal": {"description": "Ends the chain."},
        },
        "searchModes": {
            "text": {"description": "Plain text match."},
            "ref": {"description": "Match by referenced name."},
            "expression": {"description": "Match by expression."},
        },
        "categories": {name: {"displayName": display, "color": color, "icon": icon, "order": order}
                       for name, display, color, order, icon in CATEGORIES},
        "binaryFormat": {
            "varOffsets": {"const": "0x8000", "global": "0xC000", "localConst": "0x4000"},
            "userEventsOffset": 100,
            "protocolVersions": {
                "1": {"name": "V1", "features": ["basic"]},
                "2": {"name": "V2", "features": ["basic", "noString"]},
                "3": {"name": "V3", "features": ["basic", "diagFormat"]},
                "4": {"name": "V4", "features": ["basic", "float"]},
                "5": {"name": "V5", "features": ["basic", "float", "string"]},
            },
        },
        "twsCompat": {
            "description": TWS_COMPAT_DESCRIPTION,
            "actionNameAliases": action_aliases,
            "triggerNameAliases": trigger_aliases,
            "mandatoryConsts": ["ANY_TEXT"],
            "variableSorting": {"consts": {"by": "name", "caseSensitive": False},
                                "globals": {"by": "name", "caseSensitive": True}},
        },
    }


# ---------------------------------------------------------------------------------------------
# Local-constant catalogue: ids | name | type | category | aliases | description
# ---------------------------------------------------------------------------------------------

FRIDGE_PARTS = [
    ("RUN_MODE", "РЕЖИМ_РАБОТЫ", "run mode"),
    ("POWER_MODE", "РЕЖИМ_ПИТАНИЯ", "power mode"),
    ("DEFROST", "РАЗМОРОЗКА", "defrost"),
    ("DOOR", "ДВЕРЬ_ОТКРЫТА", "door"),
    ("SET_POINT", "ЗАДАННАЯ_ТЕМПЕРАТУРА", "set point"),
    ("RETURN_AIR", "ТЕМПЕРАТУРА_ВОЗВРАТНОГО_ВОЗДУХА", "return air"),
    ("SUPPLY_AIR", "ТЕМПЕРАТУРА_НАГНЕТАЕМОГО_ВОЗДУХА", "supply air"),
    ("EVAPORATOR", "ТЕМПЕРАТУРА_ИСПАРИТЕЛЯ", "evaporator"),
]


def local_constants():
    """(id, name, type, category, aliases, description) for every constant, in id order."""
    by_id = {}

    def add(const_id, name, type_name, category, aliases, description):
        entry = (const_id, name, type_name, category, aliases, description)
        if const_id in by_id and by_id[const_id] != entry:
            raise ValueError("id %d defined twice differently" % const_id)
        by_id[const_id] = entry

    for ids, name, type_name, category, aliases, description in table_rows(LOCAL_CONST_ROWS, 6):
        if name.startswith("FRIDGE_COMP_{c}_{X}"):
            for c in range(1, 4):
                for position, (x, y, z) in enumerate(FRIDGE_PARTS):
                    add(93 + 8 * (c - 1) + position, "FRIDGE_COMP_%d_%s" % (c, x), type_name, category,
                        ["РЕФРИЖЕРАТОР_УСТАНОВКА_%d_%s" % (c, y)], "Fridge compressor %d %s" % (c, z))
            continue
        alias_list = [alias.strip() for alias in aliases.split(",")] if aliases else []
        range_match = re.fullmatch(r"(\d+)-(\d+)", ids)
        if not range_match:
            add(int(ids), name, type_name, category, alias_list, description)
            continue
        first, last = int(range_match.group(1)), int(range_match.group(2))
        template, n_from, n_to = re.fullmatch(r"(.*), n = (\d+)\.\.(\d+)", name).group(1, 2, 3)
        n_first, n_last = int(n_from), int(n_to)
        if last - first != n_last - n_first:
            raise ValueError("range mismatch: " + ids)
        for offset in range(last - first + 1):
            n = str(n_first + offset)
            add(first + offset, template.replace("{n}", n), type_name, category,
                [alias.replace("{n}", n) for alias in alias_list], description.replace("{n}", n))
    if sorted(by_id) != list(range(len(by_id))):
        raise ValueError("local-constant ids are not 0..n")
    return [by_id[const_id] for const_id in sorted(by_id)]


def build_local_consts():
    entries = {}
    for const_id, name, type_name, category, aliases, description in local_constants():
        entry = {}
        if aliases:
            entry["aliases"] = aliases
        entry.update({"id": const_id, "type": type_name, "description": description, "category": category})
        entries[name] = entry
    return {
        "$schema": "./schemas/localConst.schema.json",
        "$comment": "Ids are the device's local-constant numbers; aliases are the names the configurator also accepts.",
        "containerIndex": {
            "$comment": "A container numbers local constants by position in a list without the skipped entries; "
                        "reading one means counting past them.",
            "skips": ["SUBNET_ADDRESS", "DEVICE_ADDRESS"],
        },
        "localConst": entries,
    }


# ---------------------------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------------------------

DELIMITER = "stvjson"


def cpp_source(holds, header, array_name, view_name, document):
    text = json.dumps(document, indent=2, ensure_ascii=False) + "\n"
    if ")" + DELIMITER + '"' in text:
        raise ValueError("raw string delimiter occurs in the data")
    lines = [
        "// %s as JSON text, generated by tools/gen_embedded_data.py: edit the tables there." % holds,
        '#include "stvcc/embedded/%s"' % header,
        "",
        "namespace stvcc::embedded {",
        "",
        "const char %s[] = R\"%s(%s)%s\";" % (array_name, DELIMITER, text, DELIMITER),
    ]
    if view_name:
        lines += ["", "const std::string_view %s{%s, sizeof(%s) - 1};" % (view_name, array_name, array_name)]
    lines += ["", "}  // namespace stvcc::embedded", ""]
    return "\n".join(lines)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(root, "stvcc", "embedded")
    os.makedirs(out_dir, exist_ok=True)
    outputs = {
        "DefaultSchemaData.cpp": cpp_source("The built-in block schema", "DefaultSchema.h", "DEFAULT_SCHEMA_DATA",
                                            "DEFAULT_SCHEMA", build_schema()),
        "DefaultLocalConstData.cpp": cpp_source("The built-in local-constant catalogue", "DefaultLocalConst.h",
                                                "DEFAULT_LOCAL_CONST_DATA", "DEFAULT_LOCAL_CONST", build_local_consts()),
    }
    for name, text in outputs.items():
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
