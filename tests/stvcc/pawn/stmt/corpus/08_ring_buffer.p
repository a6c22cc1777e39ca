// A byte ring buffer for a serial port.
native SerialRead();
native SerialWrite(value);

const CAPACITY = 32;

new ring[CAPACITY];
new head;
new tail;

bool:push(value)
{
    new next = (head + 1) % CAPACITY;
    if (next == tail)
        return false;
    ring[head] = value;
    head = next;
    return true;
}

pop()
{
    if (head == tail)
        return -1;
    new value = ring[tail];
    tail = (tail + 1) % CAPACITY;
    return value;
}

forward OnSerial();

public OnSerial()
{
    new c;
    while ((c = SerialRead()) >= 0)
    {
        if (!push(c))
            break;
    }
    while ((c = pop()) >= 0)
        SerialWrite(c);
}

main()
{
    head = 0;
    tail = 0;
}
