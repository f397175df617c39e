// Student t reference tables: each builder appends its table's rows to its p and t lists.
#pragma once

void df10();
void df20();
void df40();
void df65();
void df100();
void df150();
void df250();
void df500();
void df1000();
void df5000();
void df10000();
void df50000();
