// Keeps alarm flags in one cell.
native Report(channel, value);

const ALARM_POWER = 0x01;
const ALARM_TAMPER = 0x02;
const ALARM_GPS = 0x04;

new alarms;

raise(flag)
{
    alarms |= flag;
}

clear(flag)
{
    alarms &= ~flag;
}

count_alarms()
{
    new count = 0;
    for (new bits = alarms; bits != 0; bits >>= 1)
    {
        if (bits & 1)
            count++;
    }
    return count;
}

main()
{
    raise(ALARM_POWER);
    raise(ALARM_GPS);
    clear(ALARM_POWER);
    raise(ALARM_TAMPER);
    Report(1, count_alarms());
}
