; The sample game's start script: it greets, computes, and lets two script
; threads meet through a script event, then ends. Run it with
; scripts/run-sample.sh, which prints the variables it leaves behind.
.entry main

.function $main@GLOBAL
main:
    line 1
    push.s "こんにちは、"
    push.s "Quoril"
    add.s
    put.s @greeting@GLOBAL

    ; fib(15) by plain recursion
    line 2
    push.i 15
    call $fib@GLOBAL 1
    put.i @fib15@GLOBAL

    ; squares of 0..4 into an array
    line 3
    push.i 5
    sys 0x96B07AEE 1          ; integer array of 5
    put.ia @squares@GLOBAL
    push.i 0
    put.i @i@GLOBAL
fill:
    load.i @i@GLOBAL
    push.i 5
    lt.i
    jf filled
    load.i @i@GLOBAL
    load.i @i@GLOBAL
    mul.i
    load.i @i@GLOBAL
    eput.i @squares@GLOBAL[]
    load.i @i@GLOBAL++
    pop
    jmp fill
filled:

    ; a worker thread registers a handler, the main thread raises the event
    line 4
    push.i 0x02CED9CD         ; hash of $worker@GLOBAL
    sys 0xF2F9DAA8 1          ; start a thread without owner
    put.i @workerThread@GLOBAL
    push.i 30
    sys.drop 0xCF35F0E3 1     ; wait 30 ms
    push.s "sample"
    push.s "hello"
    sys.drop 0x76EE6C90 2     ; raise "hello" with one argument
    push.i 30
    sys.drop 0xCF35F0E3 1
    ret

.function $fib@GLOBAL
    params int
    load.i _n:-2
    push.i 2
    lt.i
    jf recurse
    load.i _n:-2
    ret
recurse:
    load.i _n:-2
    push.i 1
    sub.i
    call $fib@GLOBAL 1
    load.i _n:-2
    push.i 2
    sub.i
    call $fib@GLOBAL 1
    add.i
    ret

.function $worker@GLOBAL
    push.i 0x79A9F2D9         ; hash of $onHello@GLOBAL
    push.s "hello"
    sys.drop 0x078A756E 2     ; register the handler
    push.i -1
    sys.drop 0xCF35F0E3 1     ; wait until the game ends
    ret

.function $onHello@GLOBAL
    params string
    push.s "event from "
    load.s _from:-2
    add.s
    put.s @heard@GLOBAL
    ret
